#!/usr/bin/env python3
"""Checks THREADS.md against the code, both ways.

    scripts/check-threads.py [root]

1. Every lock, atomic, once-flag, waitable event, thread, thread pool, pool
   job, AsyncUpdater and callAsync in the application's folders is cited in
   THREADS.md. A declared variable or class is named by itself; a callAsync
   or a thread started without a name is named by the function it is in. A
   name counts as cited when THREADS.md has `Owner::name`, or `name` in a
   table row or paragraph that also cites `Owner` (or `Owner::anything`),
   where Owner is the file's name, a class around the declaration or the
   function it sits in. Names rather than paths, so moving a file between
   folders keeps the page true.
2. Every code name THREADS.md cites in backticks exists: each part of it is a
   word of the code, and in `Owner::name`, where Owner is the name of source
   files, name appears in those files.

Prints one line per problem, naming the name, where it is and what to cite,
and exits 1; prints one line and exits 0 when the page and the code agree.
"""

import os
import re
import sys

APP_FOLDERS = ["app", "core", "engine", "level", "natives", "ui"]
OTHER_CODE_FOLDERS = ["tools", "bench"]
SOURCE_SUFFIXES = (".h", ".cpp", ".hpp", ".inl", ".cc")
PAGE = "THREADS.md"

KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype",
            "static_assert", "noexcept", "new", "delete", "throw", "case", "do", "else", "try"}

DECLARED_TYPES = [
    ("lock", r"juce::(?:CriticalSection|SpinLock|ReadWriteLock|InterProcessLock)\b"),
    ("lock", r"std::(?:recursive_timed_|recursive_|shared_timed_|shared_|timed_)?mutex\b"),
    ("condition", r"std::condition_variable(?:_any)?\b"),
    ("event", r"juce::WaitableEvent\b"),
    ("once-flag", r"std::once_flag\b"),
    ("atomic", r"std::atomic_flag\b"),
    ("atomic", r"std::atomic\b"),
    ("atomic", r"juce::Atomic\b"),
    ("thread", r"std::j?thread\b"),
    ("thread", r"juce::Thread\b"),
    ("pool", r"juce::ThreadPool\b"),
]

BASE_CLASSES = r"juce::(?:Thread|ThreadPoolJob|AsyncUpdater)\b(?!\s*::)"

CALLS = [
    ("callAsync", r"\bcallAsync\s*\("),
    ("thread", r"(?<![\w:])std::j?thread\s*[({]"),
    ("thread", r"\bstd::async\s*\("),
    ("thread", r"\bThread::launch\s*\("),
]


def relative(root, path):
    return os.path.relpath(path, root)


def source_files(root, folders):
    for folder in folders:
        top = os.path.join(root, folder)
        for directory, subfolders, files in os.walk(top):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name)


def strip_code(text, keep_strings):
    """The text with comments (and string and character literals unless kept)
    blanked to spaces, and preprocessor lines blanked; line breaks stay, so
    offsets and line numbers still match the file."""
    out = []
    i, n = 0, len(text)
    at_line_start = True

    def blank(s):
        return "".join(c if c == "\n" else " " for c in s)

    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            j = i
            while j < n and text[j] != "\n":
                j = j + 2 if text[j] == "\\" and j + 1 < n else j + 1
            out.append(blank(text[i:j]))
            i = j
            continue
        if c == "\n":
            at_line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(blank(text[i:j]))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(blank(text[i:j]))
            i = j
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(text[i:j] if keep_strings else blank(text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j = j + 2 if text[j] == "\\" else j + 1
            j = min(j + 1, n)
            out.append(text[i:j] if keep_strings else c + blank(text[i + 1:j - 1]) + text[j - 1])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def skip_balanced(text, i, opening, closing):
    """The index after the bracket group that starts at text[i] == opening."""
    depth = 0
    while i < len(text):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


class Blocks:
    """The brace blocks of a stripped source, each classified as a function
    body (with its name), a class (with its name) or anything else."""

    LAMBDA_END = re.compile(r"\]\s*(?:\((?:[^()]|\([^()]*\))*\))?\s*(?:mutable\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>,\s*&]+)?$")
    CLASS_HEAD = re.compile(r"\b(?:class|struct|union)\s+(?:\w+\s+)*?([A-Za-z_][\w:]*)\s*(?:final\s*)?(?::[^{;]*)?$")
    FUNCTION_NAME = re.compile(r"(~?[A-Za-z_]\w*(?:\s*::\s*~?[A-Za-z_]\w*)*)\s*\(")
    INIT_ITEM = re.compile(r"(?:\)\s*(?:const\s*)?(?:noexcept\s*)?:|,)\s*[A-Za-z_][\w:]*\s*$")

    def __init__(self, text):
        self.blocks = []        # (start, end, kind, name)
        stack = []
        segment = 0
        for i, c in enumerate(text):
            if c == ";":
                segment = i + 1
            elif c == "{":
                header = text[segment:i]
                stack.append((i, self.classify(header), header))
                segment = i + 1
            elif c == "}" and stack:
                start, (kind, name), header = stack.pop()
                self.blocks.append((start, i, kind, name))
                # The brace of one initialiser in a constructor's list leaves
                # the constructor's header open for its body.
                if kind == "init":
                    segment = start - len(header)
                else:
                    segment = i + 1

    def classify(self, header):
        h = " ".join(header.split())
        if not h:
            return ("other", None)
        if self.LAMBDA_END.search(h):
            return ("lambda", None)
        m = self.CLASS_HEAD.search(h)
        if m:
            return ("class", m.group(1).replace(" ", ""))
        if re.search(r"\bnamespace\b", h) or h.startswith("extern"):
            return ("namespace", None)
        if self.INIT_ITEM.search(h) and self.FUNCTION_NAME.search(h):
            return ("init", None)
        for m in self.FUNCTION_NAME.finditer(h):
            name = m.group(1).replace(" ", "")
            last = name.split("::")[-1]
            if last in KEYWORDS:
                return ("other", None)
            before = h[:m.start()]
            if "=" in before.replace("==", "") or "return" in before.split():
                return ("other", None)
            return ("function", name)
        return ("other", None)

    def around(self, position):
        """The blocks that hold the position, outermost first."""
        holding = [b for b in self.blocks if b[0] < position < b[1]]
        return sorted(holding, key=lambda b: b[0])


class Site:
    def __init__(self, kind, name, owners, path, line):
        self.kind, self.name, self.owners, self.path, self.line = kind, name, owners, path, line
        # The owner a message suggests: the innermost class, else the file's name.
        self.owner = owners[0]


def line_of(text, position):
    return text.count("\n", 0, position) + 1


def owners_at(blocks, position, stem):
    """The file's name and the classes around a position (innermost last),
    and the name of the function it is in (None outside one)."""
    owners = [stem]
    function = None
    for start, end, kind, name in blocks.around(position):
        if kind == "class":
            owners.extend(name.split("::"))
        elif kind == "function":
            function = name
            owners.extend(name.split("::")[:-1])
    return owners, function


def make_site(kind, name, owners, where, line, function=None):
    site = Site(kind, name, owners + ([function.split("::")[-1]] if function else []), where, line)
    site.owner = owners[-1]
    return site


def declarators(text, i):
    """Names declared from text[i] on (after the type): `a`, `a { 0 }, b`; empty
    when what follows is no declaration (a reference, pointer, call or cast)."""
    names = []
    n = len(text)
    while True:
        m = re.compile(r"\s*([A-Za-z_]\w*)").match(text, i)
        if not m or m.group(1) in ("const", "operator"):
            return names
        rest = re.compile(r"\s*").match(text, m.end()).end()
        if text.startswith("::", rest):
            return names
        names.append(m.group(1))
        i = rest
        while i < n and text[i] not in ",;)":
            if text[i] == "{":
                i = skip_balanced(text, i, "{", "}")
            elif text[i] == "(":
                i = skip_balanced(text, i, "(", ")")
            elif text[i] == "[":
                i = skip_balanced(text, i, "[", "]")
            else:
                i += 1
        if i >= n or text[i] != ",":
            return names
        i += 1


def find_sites(root):
    sites = []
    for path in source_files(root, APP_FOLDERS):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip_code(f.read(), keep_strings=False)
        stem = os.path.splitext(os.path.basename(path))[0]
        blocks = Blocks(text)
        where = relative(root, path)

        for kind, type_pattern in DECLARED_TYPES:
            for m in re.finditer(r"(?<![\w:])(?:std::unique_ptr\s*<\s*)?" + type_pattern, text):
                i = m.end()
                if text.startswith("::", i) or re.match(r"\s*::", text[i:i + 8]):
                    continue
                j = re.compile(r"\s*").match(text, i).end()
                if j < len(text) and text[j] == "<":
                    j = skip_balanced(text, j, "<", ">")
                if m.group(0).startswith("std::unique_ptr"):
                    j = re.compile(r"\s*").match(text, j).end()
                    if not text.startswith(">", j):
                        continue
                    j += 1
                for name in declarators(text, j):
                    owners, function = owners_at(blocks, m.start(), stem)
                    sites.append(make_site(kind, name, owners, where, line_of(text, m.start()), function))

        for m in re.finditer(r"\b(?:class|struct)\s+([A-Za-z_][\w:]*)\s*(?:final\s*)?:([^;{]*)\{", text):
            if re.search(BASE_CLASSES, m.group(2)):
                base = re.search(BASE_CLASSES, m.group(2)).group(0)
                parts = m.group(1).split("::")
                owners, _ = owners_at(blocks, m.start(), stem)
                sites.append(make_site(base.split("::")[-1] + " class", parts[-1], owners + parts[:-1], where,
                                       line_of(text, m.start())))

        for kind, pattern in CALLS:
            for m in re.finditer(pattern, text):
                owners, function = owners_at(blocks, m.start(), stem)
                name = function.split("::")[-1] if function else stem
                sites.append(make_site(kind, name, owners, where, line_of(text, m.start())))
    return sites


def page_blocks(page_text):
    """Table rows and paragraphs of the page, each a list of (line number, line)."""
    blocks, current = [], []
    for number, line in enumerate(page_text.split("\n"), 1):
        if line.startswith("|") or not line.strip():
            if current:
                blocks.append(current)
                current = []
            if line.startswith("|"):
                blocks.append([(number, line)])
        else:
            current.append((number, line))
    if current:
        blocks.append(current)
    return blocks


def code_name(span):
    """The parts of a backticked span that names code (`A::b`, `f (x)`,
    `std::atomic<bool>`), or None for file names, commands and the like."""
    s = re.sub(r"\s*\(.*\)$", "", span.strip())
    s = re.sub(r"<[^<>]*>", "", s)
    if not re.fullmatch(r"~?[A-Za-z_]\w*(::~?[A-Za-z_]\w*)*", s):
        return None
    return [p.lstrip("~") for p in s.split("::")]


def is_cited(site, cited_blocks):
    owners = set(site.owners)
    for spans in cited_blocks:
        for parts in spans:
            # A class named as its file is cited wherever its name is.
            if site.name in owners and site.name in parts:
                return True
            if parts[-1] != site.name:
                continue
            if owners & set(parts[:-1]):
                return True
            if any(owners & set(other) for other in spans if other is not parts):
                return True
    return False


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    page_path = os.path.join(root, PAGE)
    with open(page_path, encoding="utf-8") as f:
        page_text = f.read()

    problems = []
    cited_blocks = []
    citations = []      # (line, span, parts)
    for block in page_blocks(page_text):
        spans = []
        for line, text in block:
            for span in re.findall(r"`([^`]+)`", text):
                parts = code_name(span)
                if parts:
                    spans.append(parts)
                    citations.append((line, span, parts))
        cited_blocks.append(spans)

    # 1. The code's threads, locks and streams are on the page.
    for site in find_sites(root):
        if not is_cited(site, cited_blocks):
            owner = site.owner
            problems.append("%s does not cite %s (%s at %s:%d): cite `%s::%s`, or `%s` in a row or paragraph that cites `%s`"
                            % (PAGE, site.name, site.kind, site.path, site.line, owner, site.name, site.name, owner))

    # 2. The page's code names are in the code.
    words = set()
    words_by_stem = {}
    for path in source_files(root, APP_FOLDERS + OTHER_CODE_FOLDERS):
        with open(path, encoding="utf-8", errors="replace") as f:
            found = set(re.findall(r"[A-Za-z_]\w*", strip_code(f.read(), keep_strings=True)))
        stem = os.path.splitext(os.path.basename(path))[0]
        words |= found | {stem}
        if relative(root, path).split(os.sep)[0] in APP_FOLDERS:
            words_by_stem.setdefault(stem, set()).update(found)

    for line, span, parts in citations:
        missing = [p for p in parts if p not in words]
        if missing:
            problems.append("%s:%d cites `%s`, but the code has no %s" % (PAGE, line, span, ", ".join(missing)))
            continue
        for owner, name in zip(parts, parts[1:]):
            files = {w for stem, ws in words_by_stem.items() if stem.startswith(owner) for w in ws}
            if owner in words_by_stem and name not in files:
                problems.append("%s:%d cites `%s`, but %s's files have no %s" % (PAGE, line, span, owner, name))

    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("%s and the code agree" % PAGE)
    return 0


if __name__ == "__main__":
    sys.exit(main())
