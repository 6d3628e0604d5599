#!/usr/bin/env python3
"""The function-length check: what it counts as a function, and where it draws the line."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "function_length.py")
sys.path.insert(0, os.path.dirname(TOOL))
import function_length  # noqa: E402


def body(lines, text="  x += 1;"):
    """A body of `lines` lines in all, braces included."""
    return "{\n" + "\n".join([text] * (lines - 2)) + "\n}\n"


class Counting(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, source, expected (name, lines) of every function found)
            ("free function", "int F(int a) " + body(80), [("F", 80)]),
            ("member defined outside", "void Widget::Draw() const " + body(81), [("Widget::Draw", 81)]),
            ("inline member in a class", "class C {\n public:\n  void M() " + body(5) + "};\n", [("M", 5)]),
            ("in namespaces", "namespace a {\nnamespace {\nvoid G() " + body(3) + "}\n}\n", [("G", 3)]),
            ("a long table is no function",
             "constexpr int Table[] = {\n" + "  1,\n" * 120 + "};\nvoid H() " + body(4), [("H", 4)]),
            ("a long struct is no function", "struct S {\n" + "  int a;\n" * 100 + "};\n", []),
            ("a long enum is no function", "enum class E : int {\n" + "  A,\n" * 100 + "};\n", []),
            ("blocks and lambdas count with their function",
             "void K() {\n  if (a) {\n    auto f = [] { return 1; };\n  }\n  for (;;) {\n  }\n}\n", [("K", 7)]),
            ("braces in comments and texts",
             "void L() {\n  // }\n  /* { */\n  const char* t = \"}{\";\n  char c = '}';\n}\n", [("L", 6)]),
            ("braces in a raw text", 'void R() {\n  auto t = R"x({\n}})x";\n}\n', [("R", 4)]),
            ("a preprocessor line", "#define OPEN {\nvoid P() " + body(3), [("P", 3)]),
            ("digit separators", "void D() {\n  int n = 65'536;\n}\nvoid Q() " + body(3), [("D", 3), ("Q", 3)]),
        ]
        for what, source, expected in cases:
            with self.subTest(what):
                found = [(name, count) for name, _, count in function_length.functions(source)]
                self.assertEqual(found, expected)


class Check(unittest.TestCase):
    def run_on(self, files, *limit):
        with tempfile.TemporaryDirectory() as folder:
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            return subprocess.run([sys.executable, TOOL, *limit, folder], capture_output=True, text=True)

    def test_limit(self):
        cases = [
            # (what, files, limit arguments, exit code, names in the output)
            ("at the limit", {"a/one.cpp": "void Fits() " + body(80)}, [], 0, []),
            ("one over", {"a/one.cpp": "void Fits() " + body(80), "b/two.h": "inline int Long() " + body(81)},
             [], 1, ["Long has 81 lines"]),
            ("each one named", {"x.cpp": "void A() " + body(90) + "void B() " + body(85)}, [], 1,
             ["A has 90", "B has 85"]),
            ("another limit", {"x.cpp": "void A() " + body(30)}, ["--limit", "20"], 1, ["A has 30 lines (at most 20)"]),
            ("other files are not read", {"x.txt": "void A() " + body(200)}, [], 0, []),
        ]
        for what, files, limit, code, names in cases:
            with self.subTest(what):
                result = self.run_on(files, *limit)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                for name in names:
                    self.assertIn(name, result.stdout)
                if not names:
                    self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
