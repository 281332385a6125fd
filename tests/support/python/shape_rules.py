"""An independent evaluator of rule formulas over one line of an attribute table.

Written from the description of the formula language, not from the program: a formula
is a text of UTF-16 code units read left to right; operands are comparisons or bracketed
formulas (evaluated recursively); join words combine strictly from left to right.

Usage: shape_rules.py TABLE.json FORMULAS.json
TABLE.json: {"columns": [[name, kind, value], ...], "messages": bool}, kind one of
"text", "int", "float". FORMULAS.json: a list of formula texts. Prints, one JSON object
per line: {"result": bool, "log": [[kind, parameter], ...]} with kind "no_column",
"bad_operator" or "bad_join".
"""

import json
import re
import sys

SPACE, QUOTE, OPEN, CLOSE = 0x20, 0x22, 0x28, 0x29
OPERATOR_CHARS = {0x3C, 0x3D, 0x3E}
OPERATORS = {"=": 1, "<>": 2, "<": 3, ">": 4, "<=": 5, ">=": 6}
INT_RE = re.compile(r"^[+-]?[0-9]+$")
FLOAT_RE = re.compile(r"^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$")


def units(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def text_of(code_units):
    data = b"".join(u.to_bytes(2, "little") for u in code_units)
    return data.decode("utf-16-le", "surrogatepass")


def ascii_upper(code_units):
    return [u - 32 if 0x61 <= u <= 0x7A else u for u in code_units]


# Number texts are trimmed of blanks: the space and every control character before it.
BLANKS = "".join(chr(c) for c in range(0x21))


def read_int(literal):
    literal = literal.strip(BLANKS)
    if not INT_RE.match(literal):
        return 0
    value = int(literal)
    return value if -2**31 <= value < 2**31 else 0


def read_float(literal):
    literal = literal.strip(BLANKS)
    if not FLOAT_RE.match(literal):
        return 0.0
    return float(literal.replace(",", "."))


def holds(left, code, right):
    return {1: left == right, 2: left != right, 3: left < right, 4: left > right,
            5: left <= right, 6: left >= right}[code]


class Evaluator:
    def __init__(self, columns, messages):
        self.columns = columns
        self.messages = messages
        self.log = []

    def compare(self, name, operator, value):
        wanted = ascii_upper(name)
        column = next((c for c in self.columns if ascii_upper(units(c[0])) == wanted), None)
        if column is None:
            if self.messages:
                self.log.append(["no_column", text_of(name)])
            return False
        code = OPERATORS.get(text_of(operator))
        if code is None:
            self.log.append(["bad_operator", text_of(name)])
            return False
        kind, stored = column[1], column[2]
        if kind == "text":
            return holds(units(stored), code, value)
        if kind == "int":
            return holds(stored, code, read_int(text_of(value)))
        return holds(stored, code, read_float(text_of(value)))

    def join(self, word):
        upper = text_of(ascii_upper(word))
        if upper in ("OR", "ODER", "|"):
            return 1
        if upper in ("AND", "UND", "&"):
            return 2
        if word:
            self.log.append(["bad_join", text_of(word)])
        return -1

    def evaluate(self, f):
        n = len(f)
        at = lambda p: f[p] if 0 <= p < n else None
        result, mode, pos = False, 0, 0

        def skip(p):
            while at(p) == SPACE:
                p += 1
            return p

        def until(p, stop):
            start = p
            while p < n and not stop(f[p]):
                p += 1
            return f[start:p], p

        while pos < n:
            pos = skip(pos)
            have_value = True
            if at(pos) == OPEN:
                depth, q = 0, pos + 1
                while q < n:
                    if f[q] == OPEN:
                        depth += 1
                    elif f[q] == CLOSE:
                        if depth == 0:
                            break
                        depth -= 1
                    q += 1
                if q >= n:
                    have_value, pos = False, n
                else:
                    value = self.evaluate(f[pos + 1:q])
                    pos = q + 1
            else:
                if at(pos) == QUOTE:
                    name, pos = until(pos + 1, lambda u: u == QUOTE)
                    pos += 1
                else:
                    name, pos = until(pos, lambda u: u == SPACE or u in OPERATOR_CHARS)
                pos = skip(pos)
                operator, pos = until(pos, lambda u: u not in OPERATOR_CHARS)
                pos = skip(pos)
                if at(pos) == QUOTE:
                    literal, pos = until(pos + 1, lambda u: u == QUOTE)
                    pos += 1
                else:
                    literal, pos = until(pos, lambda u: u == SPACE)
                value = self.compare(name, operator, literal)
            if have_value:
                if mode == 0:
                    result = value
                elif mode == 1:
                    result = result or value
                elif mode == 2:
                    result = result and value
                else:
                    result = False
            pos = skip(pos)
            word, pos = until(pos, lambda u: u == SPACE)
            mode = self.join(word)
        return result


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        table = json.load(handle)
    with open(sys.argv[2], encoding="utf-8") as handle:
        formulas = json.load(handle)
    for formula in formulas:
        evaluator = Evaluator(table["columns"], table["messages"])
        result = evaluator.evaluate(units(formula))
        print(json.dumps({"result": result, "log": evaluator.log}, ensure_ascii=False))


if __name__ == "__main__":
    main()
