#!/usr/bin/env python3
"""Writes expected/ip_checks.tsv: address, network, mask, host-name and user-domain checks with
the verdict of Python's ipaddress module as the reference (domain labels by the host-name rules:
letters, digits, "-" and "_" inside a label, a letter first in the last label).

    ip_reference_table.py            rewrite the table
    ip_reference_table.py --check    exit 1 when the table differs from the reference
"""
import ipaddress
import random
import re
import sys
from pathlib import Path

TABLE = Path(__file__).with_name("expected") / "ip_checks.tsv"
SPECIAL = [ipaddress.ip_network(n) for n in ("0.0.0.0/8", "127.0.0.0/8", "224.0.0.0/4", "240.0.0.0/4")]
USER_CHARS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!'()*-._~")


def address(text):
    try:
        a = ipaddress.IPv4Address(text)
    except ValueError:
        return None
    return a if str(a) == text else None


def special(a):
    # The blocks a host or a network may not lie in, through the module's own predicates.
    return a.is_loopback or a.is_multicast or a.is_reserved or a in SPECIAL[0]


def host(text):
    a = address(text)
    return a is not None and int(a) != 0 and not special(a)


def host_in_subnet(text, prefix):
    if not host(text):
        return False
    net = ipaddress.ip_interface(f"{text}/{prefix}").network
    return address(text) not in (net.network_address, net.broadcast_address)


def network(text, prefix):
    a = address(text)
    if a is None:
        return False
    try:
        ipaddress.ip_network(f"{text}/{prefix}", strict=True)
    except ValueError:
        return False
    return not special(a)


def netmask(text):
    a = address(text)
    if a is None:
        return False
    try:
        net = ipaddress.IPv4Network(f"0.0.0.0/{text}")
    except ValueError:
        return False
    return net.netmask == a and 0 < net.prefixlen < 32


LABEL = re.compile(r"^[A-Za-z0-9](?:[A-Za-z0-9_-]*[A-Za-z0-9])?$")


def domain(text):
    labels = text.split(".")
    return bool(text) and all(LABEL.match(l) for l in labels) and labels[-1][0].isalpha()


def hostname(text):
    if not text or " " in text:
        return False
    if address(text) is not None:
        return host(text)
    return domain(text)


def user_fqdn(text, no_ip):
    if "@" not in text or text.index("@") == 0:
        return False
    user, rest = text.split("@", 1)
    if any(c not in USER_CHARS for c in user):
        return False
    return domain(rest) if no_ip else hostname(rest)


def rows():
    hosts = ["10.0.0.1", "0.0.0.0", "0.1.2.3", "127.0.0.1", "126.255.255.255", "128.0.0.1", "223.255.255.255",
             "224.0.0.1", "239.255.255.255", "240.0.0.1", "255.255.255.255", "192.168.1.1", "192.168.001.1",
             "192.168.1", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", " 1.2.3.4", "1.2.3.4 ", "1..2.3", "a.b.c.d",
             "0x7f.0.0.1", "169.254.1.1", "100.64.0.1", "198.51.100.7", "203.0.113.255"]
    networks = [("10.0.0.0", 8), ("10.0.0.0", 7), ("10.1.0.0", 8), ("192.168.1.0", 24), ("192.168.1.5", 24),
                ("192.168.1.4", 30), ("172.16.0.0", 12), ("172.16.0.0", 11), ("0.0.0.0", 8), ("127.0.0.0", 8),
                ("224.0.0.0", 4), ("240.0.0.0", 4), ("128.0.0.0", 1), ("10.0.0.1", 31), ("10.0.0.0", 31)]
    masks = ["255.255.255.0", "255.255.255.254", "255.255.255.255", "0.0.0.0", "128.0.0.0", "255.0.255.0",
             "0.0.0.255", "255.255.254.0", "255.255.255.128", "254.0.0.0"]
    names = ["example", "example.com", "a.b.c", "-a.example", "a-.example", "a_b.example", "_a.example", "x.1com",
             "1x.com", "host.example.", "", "two words.example", "10.0.0.1", "10.0.0.256", "10.1", "a..b",
             "xn--bcher-kva.example", "localhost", "127.0.0.1", "0x10.example"]
    users = ["me@example.com", "me@10.0.0.1", "@example.com", "me", "m e@example.com", "me@", "me@bad_.com",
             "a.b-c_d~e!'()*@vpn.example", "me@@example.com", "me@-x.example", "me@224.0.0.1", "me@host",
             "ü@example.com", "me@example.1"]
    rnd = random.Random(39)
    for _ in range(200):
        hosts.append(str(ipaddress.IPv4Address(rnd.getrandbits(32))))
    for _ in range(200):
        p = rnd.randint(1, 31)
        a = rnd.getrandbits(32)
        if rnd.random() < 0.5:
            a &= (0xFFFFFFFF << (32 - p)) & 0xFFFFFFFF
        networks.append((str(ipaddress.IPv4Address(a)), p))
    for _ in range(60):
        masks.append(str(ipaddress.IPv4Address((0xFFFFFFFF << rnd.randint(0, 32)) & 0xFFFFFFFF)))
        masks.append(str(ipaddress.IPv4Address(rnd.getrandbits(32))))

    for h in hosts:
        yield ("host", h, "", host(h))
        yield ("hostname", h, "", hostname(h))
    for a, p in networks:
        yield ("network", a, str(p), network(a, p))
        yield ("hostinsubnet", a, str(p), host_in_subnet(a, p))
    for m in masks:
        yield ("netmask", m, "", netmask(m))
    for n in names:
        yield ("hostname", n, "", hostname(n))
    for u in users:
        yield ("userfqdn", u, "", user_fqdn(u, True))
        yield ("userhost", u, "", user_fqdn(u, False))


def text():
    out = ["# check\tinput\tprefix\tvalid (generated by ip_reference_table.py from Python's ipaddress)"]
    for kind, a, b, ok in rows():
        out.append(f"{kind}\t{a}\t{b}\t{1 if ok else 0}")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    if "--check" in sys.argv:
        sys.exit(0 if TABLE.read_text(encoding="utf-8") == text() else 1)
    TABLE.write_text(text(), encoding="utf-8")
