#!/usr/bin/env python3
"""Prints the cards of a vCard file as python3-vobject reads them, as a JSON list: what the
test of the export compares with the people it wrote."""

import base64
import json
import sys

import vobject


def values(card, name):
    return card.contents.get(name.lower(), [])


def text(card, name):
    found = values(card, name)
    return found[0].value if found else ""


def param(line, name):
    found = line.params.get(name.upper(), [])
    return ",".join(found)


def photo(line):
    value = line.value
    if isinstance(value, bytes):
        return "image/" + param(line, "TYPE").lower() + " " + str(len(value))
    if value.startswith("data:"):
        # vobject reads every value as text, a list at its commas, and keeps the first item:
        # a 4.0 data: URI ends for it before its data.
        if "," not in value:
            return "cut " + value
        head, data = value.split(",", 1)
        return head[len("data:"):].split(";")[0] + " " + str(len(base64.b64decode(data)))
    return "link " + value


def card_fields(card):
    name = values(card, "N")
    adr = values(card, "ADR")
    out = {
        "version": text(card, "VERSION"),
        "fn": text(card, "FN"),
        "nickname": text(card, "NICKNAME"),
        "family": name[0].value.family if name else "",
        "given": name[0].value.given if name else "",
        "sortAs": param(name[0], "SORT-AS") if name else "",
        "sortString": text(card, "SORT-STRING"),
        "phonetic": text(card, "X-PHONETIC-LAST-NAME"),
        "tels": [param(t, "TYPE").lower() + " " + t.value for t in values(card, "TEL")],
        "emails": [e.value for e in values(card, "EMAIL")],
        "urls": [u.value for u in values(card, "URL")],
        "note": text(card, "NOTE"),
        "categories": [item for c in values(card, "CATEGORIES") for item in c.value],
        "meetingNote": text(card, "X-PIPORA-MEETING-NOTE"),
        "address": [adr[0].value.code, adr[0].value.street] if adr else [],
        "bday": text(card, "BDAY"),
        "gender": text(card, "GENDER") or text(card, "X-GENDER"),
        "photos": [photo(p) for p in values(card, "PHOTO")],
    }
    return out


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        cards = [card_fields(c) for c in vobject.readComponents(f.read())]
    json.dump(cards, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
