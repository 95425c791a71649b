#!/usr/bin/env python3
"""readme_steps.py README DEB OUT: turns README's operator steps into the
script a newcomer test runs in a fresh Debian guest. README marks them:
<!-- newcomer: run --> before a sh block to run as written, <!-- newcomer:
file PATH --> before the block the operator puts into PATH (with sudoedit,
which the script does for them), and <!-- newcomer: exchange --> before the
table of what a phone sends and receives. What the guest cannot have is
changed, and only that: the package's file name (the guest's architecture),
Dire Wolf's sound card and PTT (audio from the phone arrives on a UDP
port, and nothing keys a transmitter), and a journal that would follow
forever. Every other word of the steps is README's."""
import re
import shlex
import sys

readme, deb, out = sys.argv[1], sys.argv[2], sys.argv[3]
text = open(readme, encoding="utf-8").read()
marked = re.findall(r"<!-- newcomer: (run|file [^ ]+|exchange) -->\n(```[a-z]*\n(.*?)```|(\|.*?)\n\n)", text, re.S)
files, steps, exchange = {}, [], []
for kind, _, block, table in marked:
    if kind.startswith("file "):
        content = block
        if kind == "file /etc/direwolf.conf":
            content = re.sub(r"^ADEVICE .*$", "ADEVICE UDP:7355 null", content, flags=re.M)
            content = re.sub(r"^PTT .*\n", "", content, flags=re.M)
        files[kind[5:]] = content
    elif kind == "run":
        steps.append(block)
    else:
        for row in table.splitlines()[2:]:
            cells = [c.strip() for c in row.strip("|").split("|")]
            asked = re.search(r"`([^`]*)`", cells[0]).group(1)
            answer = re.search(r"`([^`]*)`", cells[1]).group(1)
            exchange.append((asked, answer))
said = re.search(r"It says `([^`]*)`", text, re.S).group(1)
printed = re.search(r"without\s+sending it: `([^`]*)`", text, re.S).group(1)

lines = ["set -u", "cd /root", "cp /scenario/%s ." % shlex.quote(deb)]
for block in steps:
    for line in block.splitlines():
        line = re.sub(r"\./velmo_[^ ]*\.deb", "./" + deb, line)
        m = re.match(r"^sudoedit (\S+)$", line)
        if m:
            if m.group(1) not in files:
                sys.exit("README has the operator edit %s but shows no content for it" % m.group(1))
            line = "printf %%s %s > %s" % (shlex.quote(files[m.group(1)]), m.group(1))
        line = line.replace("journalctl -u velmod -f", "journalctl -u velmod --no-pager")
        lines.append("step %s" % shlex.quote(line))
lines.append("expect_said %s" % shlex.quote(" ".join(said.split())))
lines.append("expect_printed %s" % shlex.quote(printed))
for number, (asked, answer) in enumerate(exchange, 1):
    lines.append("ask %d %s %s" % (number, shlex.quote(asked), shlex.quote(answer)))
with open(out, "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")
