"""Modules shared by the Python programs of the family."""
