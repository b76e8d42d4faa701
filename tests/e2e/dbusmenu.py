#!/usr/bin/env python3
"""Reads busctl --json=short output of com.canonical.dbusmenu GetLayout from stdin and
prints the top-level items in order, one per line: "ID LABEL", or "ID -" for a separator."""
import json
import sys

reply = json.load(sys.stdin)
layout = reply["data"][1]
for child in layout[2]:
    item_id, props, _ = child["data"]
    if props.get("type", {}).get("data") == "separator":
        print(f"{item_id} -")
    else:
        print(f"{item_id} {props.get('label', {}).get('data', '')}")
