#!/usr/bin/env python3
"""The tunnel's TLS library is each binary's own: no binary needs the machine's shared libssl or
libcrypto, and none defines in its dynamic symbol table a symbol of the static archives it links
(so a process that also loads the shared library never mixes the two copies).

Usage: test_tls_private.py <libssl.a> <libcrypto.a> -- <binary>...
"""
import re
import subprocess
import sys


def archive_symbols(path):
    out = subprocess.run(["nm", "--defined-only", "--extern-only", "--format=posix", path],
                         check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        # "name type value size"; member headers end with ':'
        if len(parts) >= 2 and not parts[0].endswith(":") and parts[1] not in ("U", "w", "v"):
            names.add(parts[0])
    return names


def needed(path):
    out = subprocess.run(["readelf", "-d", "-W", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def defined_dynamic(path):
    out = subprocess.run(["readelf", "--dyn-syms", "-W", path], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(parts) >= 8 and parts[0].endswith(":") and parts[6] != "UND":
            names.add(parts[7].split("@")[0])
    return names


def main(argv):
    if "--" not in argv:
        print(__doc__)
        return 2
    split = argv.index("--")
    archives, binaries = argv[1:split], argv[split + 1:]
    private = set()
    for a in archives:
        private |= archive_symbols(a)
    if len(private) < 1000:
        print(f"only {len(private)} symbols read from {archives}")
        return 1
    failures = []
    for b in binaries:
        shared = [n for n in needed(b) if re.match(r"lib(ssl|crypto)\.so", n)]
        if shared:
            failures.append(f"{b} needs the shared {', '.join(shared)}")
        leaked = sorted(defined_dynamic(b) & private)
        if leaked:
            failures.append(f"{b} defines {len(leaked)} OpenSSL symbols in its dynamic table, "
                            f"e.g. {', '.join(leaked[:5])}")
        print(f"{b}: no shared OpenSSL needed, {len(leaked)} OpenSSL symbols exported")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
