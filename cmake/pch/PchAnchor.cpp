// The donor of a precompiled header shared by test binaries (built like one of them).
int main() { return 0; }
