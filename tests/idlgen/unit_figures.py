"""Loading an IDL unit and its manifest for the record-figure tests; each unit is parsed once."""

import functools
import os

from velmidl import manifest
from velmidl.model import Model

IDL = os.environ.get("VELM_IDL_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "idl"))


@functools.lru_cache(maxsize=None)
def load(unit):
    m = Model()
    return m, m.load(os.path.join(IDL, unit + ".idl"), [IDL])


@functools.lru_cache(maxsize=None)
def man(unit):
    return manifest.build(load(unit)[1])


def check_counts(test, figures):
    """figures: unit -> (records, unions, enumerations, exports)."""
    for unit, (records, unions, enums, exports) in figures.items():
        with test.subTest(unit=unit):
            m = man(unit)
            kinds = [t["kind"] for t in m["types"]]
            test.assertEqual(kinds.count("struct"), records)
            test.assertEqual(kinds.count("union"), unions)
            test.assertEqual(len(m["enums"]), enums)
            test.assertEqual(len(m["exports"]), exports)
