"""The package's version: its one home (pyproject.toml reads it from here)."""

__version__ = "1.0.0.1"
