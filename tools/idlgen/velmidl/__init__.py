"""Velm IDL: parser, model and emitters of the interface-definition language in idl/."""
