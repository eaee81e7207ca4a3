// The donor of a shared precompiled header (compiled as the targets that reuse it).
int main() { return 0; }
