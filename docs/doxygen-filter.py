#!/usr/bin/env python3
"""Doxygen input filter for di's public headers, so that they keep their own
comment style:

- The opening // comment of a header describes its class or functions: it
  becomes the file's documentation and, when the header defines the class it
  is named after, the class's too (appended at the end of the file).
- One /// comment documents the run of declarations right below it, up to a
  blank line or the next comment ("SetEvent, ResetEvent, PulseEvent: ..."):
  such a run becomes an unnamed member group whose comment is given to each
  (DISTRIBUTE_GROUP_DOC).
- Copy and move construction and assignment that carry no comment of their
  own do what the language's do: they get a one-line note saying so.
- Backslashes, at signs and <words> in comments are text (registry paths,
  user@host, Software\\ZEM\\<product>), not Doxygen commands or tags.

Every line keeps its number, so Doxygen's messages point into the header.
"""
import os
import re
import sys

SPECIAL_CTOR = re.compile(r"^\s*(explicit\s+)?(\w+)\s*\(\s*(const\s+)?\2\s*(&&?)\s*\w*\s*\)")
SPECIAL_ASSIGN = re.compile(r"^\s*(\w+)\s*&\s*operator=\s*\(\s*(const\s+)?\1\s*(&&?)\s*\w*\s*\)")
ENDS_RUN = re.compile(r"^\s*($|//|public:|private:|protected:|};|#)")


def literal(text):
    """Doxygen's command and tag characters as text."""
    text = text.replace("\\", "\\\\").replace("@", "\\@")
    # "::$DATA" (a stream name) is not a link to a member called $DATA.
    text = re.sub(r"::(?=\$)", r"\\::", text)
    return re.sub(r"<(/?\w+)>", r"\\<\1\\>", text)


def escape_comment(line):
    """Backslashes and at signs after the comment marker are literal text."""
    i = line.find("//")
    if i < 0:
        return line
    head, text = line[: i + 3], line[i + 3 :]
    if line[i : i + 3] != "///":
        return line
    return head + literal(text)


def special_note(line):
    m = SPECIAL_CTOR.match(line)
    if m:
        if "= delete" in line:
            return "/** Not copyable. */ "
        return "/** A copy of the other object. */ " if m.group(4) == "&" else "/** Takes over the other object. */ "
    m = SPECIAL_ASSIGN.match(line)
    if m:
        if "= delete" in line:
            return "/** Not assignable. */ "
        return "/** Makes this object a copy of the other; returns it. */ "
    return None


def main(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = [escape_comment(line) for line in lines]

    opening = []
    for line in lines:
        if not line.startswith("//"):
            break
        opening.append(line[2:].removeprefix(" "))
    for i, text in enumerate(opening):
        out[i] = escape_comment("/// " + text) + (" @file" if i == len(opening) - 1 else "")

    i = len(opening)
    while i < len(lines):
        stripped = lines[i].strip()
        if stripped.startswith("///") and not stripped.startswith("///<"):
            first = i
            while i < len(lines) and lines[i].strip().startswith("///"):
                i += 1
            run = []
            while i < len(lines) and not ENDS_RUN.match(lines[i]) and not special_note(lines[i]):
                run.append(i)
                i += 1
            declarations = sum(1 for k in run if re.search(r"[;}]\s*(//.*)?$", lines[k]))
            nested = any(re.match(r"\s*(class|struct|enum|union)\b", lines[k]) and
                         not re.search(r"};", lines[k]) for k in run)
            if declarations >= 2 and not nested and i < len(lines):
                # The group ends where the run does, before the line that
                # ended it (a blank line, a comment, a label or a brace).
                out[run[0] - 1] += " @{"
                out[i] = "/** @} */ " + out[i]
            continue
        note = special_note(lines[i])
        if note and not lines[i - 1].strip().startswith("///"):
            start = re.match(r"(/\*\* @\} \*/)?\s*", out[i]).end()
            out[i] = out[i][:start] + note + out[i][start:]
        i += 1

    name = os.path.splitext(os.path.basename(path))[0]
    defines = re.compile(
        r"^\s*(template\s*<[^>]*>\s*)?(class|struct)\s+(DI_API\s+)?%s\b[^;]*$" % re.escape(name))
    if opening and any(defines.match(line) for line in lines):
        out.append("/** @class %s" % name)
        out.extend(" * " + literal(text) for text in opening)
        out.append(" */")
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
