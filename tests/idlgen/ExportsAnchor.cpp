// Anchor of the shared library that carries the generated code for the export check.
int idlgen_exports_anchor() { return 0; }
