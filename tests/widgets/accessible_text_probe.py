#!/usr/bin/env python3
"""Reads one running application's text window as a screen reader does, over AT-SPI, and waits for
the window to announce new text.

Usage: accessible_text_probe.py PID NAME [BUTTON]
BUTTON, when given, is pressed through its first action.
Prints, one per line (fields separated by tabs):
  button NAME ACTIONS STATE for each push button: its action names, comma-separated, and
                            "enabled" or "greyed"
  tab NAME selected|-       for each page tab
  found NAME COUNT          the text window named NAME and its character count
  listening                 from now on new text is awaited (up to 30 seconds)
  inserted OFFSET LENGTH TEXT   the first insertion announced by the window
  last LINE                 the window's last line, read after the insertion
  caret-line LINE           the line at the caret, as a reader reads it on entering the window
Exit status: 0 read, 2 no application or no such window yet, 3 the accessibility bus cannot be
reached, 4 the AT-SPI Python bindings are missing, 5 no insertion announced in time.
"""
import sys

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    print(f"AT-SPI bindings missing: {error}", file=sys.stderr)
    sys.exit(4)


def clean(text):
    return (text or "").replace("\n", "\\n").replace("\t", "\\t")


def walk(node, depth, found):
    if node is None or depth > 40:
        return
    try:
        found.append(node)
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1, found)
    except Exception as error:  # an object that went away while we looked
        print(f"skipped object: {error}", file=sys.stderr)


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        try:
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    press = sys.argv[3] if len(sys.argv) > 3 else None
    try:
        if Atspi.init() not in (0, 1):
            raise RuntimeError("Atspi.init failed")
        app = application(pid)
    except Exception as error:
        print(f"accessibility bus unreachable: {error}", file=sys.stderr)
        return 3
    if app is None:
        print(f"no application with process id {pid}", file=sys.stderr)
        return 2
    nodes = []
    walk(app, 0, nodes)
    target = None
    for node in nodes:
        role = node.get_role()
        if role == Atspi.Role.PUSH_BUTTON:
            actions = node.get_action_iface()
            names = []
            if actions is not None:
                names = [actions.get_action_name(i) for i in range(actions.get_n_actions())]
            states = node.get_state_set()
            usable = states.contains(Atspi.StateType.ENABLED) and states.contains(Atspi.StateType.SENSITIVE)
            print(f"button\t{node.get_name()}\t{','.join(names)}\t{'enabled' if usable else 'greyed'}")
            if names and node.get_name() == press:
                actions.do_action(0)
        elif role == Atspi.Role.PAGE_TAB:
            selected = node.get_state_set().contains(Atspi.StateType.SELECTED)
            print(f"tab\t{node.get_name()}\t{'selected' if selected else '-'}")
        elif node.get_name() == name and node.get_text_iface() is not None:
            target = node
    if target is None:
        print(f"no text window named {name}", file=sys.stderr)
        return 2
    text = target.get_text_iface()
    print(f"found\t{name}\t{text.get_character_count()}")

    result = {"status": 5}
    loop = GLib.MainLoop()

    def on_event(event):
        if result["status"] == 0 or not event.type.startswith("object:text-changed:insert"):
            return
        try:
            if event.source.get_name() != name:
                return
        except Exception:
            return
        print(f"inserted\t{event.detail1}\t{event.detail2}\t{clean(event.any_data)}")
        count = text.get_character_count()
        whole = text.get_text(0, count)
        print(f"last\t{whole.split(chr(10))[-1]}")
        line = text.get_string_at_offset(text.get_caret_offset(), Atspi.TextGranularity.LINE)
        print(f"caret-line\t{clean(line.content)}")
        result["status"] = 0
        loop.quit()

    listener = Atspi.EventListener.new(on_event)
    listener.register("object:text-changed:insert")
    print("listening", flush=True)
    GLib.timeout_add_seconds(30, loop.quit)
    loop.run()
    listener.deregister("object:text-changed:insert")
    sys.stdout.flush()
    return result["status"]


if __name__ == "__main__":
    sys.exit(main())
