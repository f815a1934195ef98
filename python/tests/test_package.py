"""What the package says of itself: its version, its types and the examples
in its docstrings."""

import doctest
import importlib.metadata
from pathlib import Path

import boussa
import boussa._field
import boussa._model
import boussa._times


def test_the_version_is_the_installed_package_s():
    assert boussa.__version__ == importlib.metadata.version("boussa")
    assert boussa.__version__.split(".")[:2] == ["1", "0"]


def test_the_package_ships_its_types():
    folder = Path(boussa.__file__).parent
    assert (folder / "py.typed").is_file() and (folder / "_boussa.pyi").is_file()


def test_the_examples_in_the_docstrings_run():
    tried = 0
    for module in (boussa, boussa._field, boussa._model, boussa._times):
        failures, attempted = doctest.testmod(module, optionflags=doctest.ELLIPSIS)
        assert failures == 0, module.__name__
        tried += attempted
    examples = doctest.DocTestFinder().find(boussa.Model.field)
    assert tried > 0 and examples and examples[0].examples
