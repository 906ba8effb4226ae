"""Extracts each page's text with poppler's pdftotext and prints it as JSON. Arabic comes out of a PDF as
presentation forms with bidi marks; NFKC folds the forms back to letters and the marks are dropped."""
import json
import re
import subprocess
import sys
import unicodedata

path = sys.argv[1]
info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+)", info, re.M)
texts = []
for page in range(1, pages + 1):
    raw = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"],
                         capture_output=True, text=True, check=True).stdout
    text = unicodedata.normalize("NFKC", raw)
    text = re.sub("[\u200e\u200f\u202a-\u202e\u2066-\u2069]", "", text)
    texts.append(text)
print(json.dumps({"pages": texts, "width": float(size.group(1)), "height": float(size.group(2))}, ensure_ascii=False))
