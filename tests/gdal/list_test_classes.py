"""Prints MODULE.CLASS, one a line, for every test class of the given test modules: each class with a test
method of its own or from a base class of the same module. Read from the source, without importing it, so that
CMake can list the classes as it configures."""

import ast
import os
import sys


def test_classes(path):
    tree = ast.parse(open(path, encoding="utf-8").read(), path)
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}

    def has_tests(name, seen=()):
        node = classes.get(name)
        if node is None or name in seen:
            return False
        if any(isinstance(item, ast.FunctionDef) and item.name.startswith("test") for item in node.body):
            return True
        return any(isinstance(base, ast.Name) and has_tests(base.id, seen + (name,)) for base in node.bases)

    return [name for name in classes if has_tests(name)]


for path in sys.argv[1:]:
    module = os.path.splitext(os.path.basename(path))[0]
    for name in test_classes(path):
        print(f"{module}.{name}")
