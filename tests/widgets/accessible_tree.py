#!/usr/bin/env python3
"""Prints the accessible tree of one running application, as a screen reader sees it over AT-SPI.

Usage: accessible_tree.py PID
One line per object: role name, a tab, "editable" or "-", a tab, the accessible name.
Exit status: 0 printed, 2 no application with that process id on the bus yet,
3 the accessibility bus cannot be reached (the reason on standard error),
4 the AT-SPI Python bindings are missing.
"""
import sys

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError) as error:
    print(f"AT-SPI bindings missing: {error}", file=sys.stderr)
    sys.exit(4)


def walk(node, depth, out):
    if node is None or depth > 40:
        return
    try:
        role = node.get_role_name()
        name = node.get_name() or ""
        editable = node.get_state_set().contains(Atspi.StateType.EDITABLE)
        count = node.get_child_count()
    except Exception as error:  # an object that went away while we looked
        print(f"skipped object: {error}", file=sys.stderr)
        return
    out.append(f"{role}\t{'editable' if editable else '-'}\t{name}")
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception as error:
            print(f"skipped child: {error}", file=sys.stderr)
            continue
        walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    try:
        if Atspi.init() not in (0, 1):
            raise RuntimeError("Atspi.init failed")
        desktop = Atspi.get_desktop(0)
        count = desktop.get_child_count()
    except Exception as error:
        print(f"accessibility bus unreachable: {error}", file=sys.stderr)
        return 3
    for i in range(count):
        try:
            app = desktop.get_child_at_index(i)
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        lines = []
        walk(app, 0, lines)
        print("\n".join(lines))
        return 0
    print(f"no application with process id {pid} among {count}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
