#!/usr/bin/python3
"""What a screen reader finds of a running program through AT-SPI.

    atspi_probe.py tree APP                one JSON list of every object of APP's windows
    atspi_probe.py press APP ROLE NAME     runs the Press action of the object so named
    atspi_probe.py text APP ROLE NAME      prints the text of the object so named
    atspi_probe.py centre APP ROLE NAME    prints "X Y", the object's centre on the screen
    atspi_probe.py listen APP SECONDS      after a "ready" line, one JSON line per event of
                                           APP that a reader speaks from, for SECONDS

Each object of the tree is reported with its window's name, role, name, description,
states, actions with their key bindings, and the roles of the objects between its window
and itself.
"""
import json
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

# The events a reader presents something from when they concern the focused object.
SPOKEN_EVENTS = (
    "object:property-change:accessible-description",
    "object:property-change:accessible-name",
    "object:text-changed:insert",
    "object:state-changed:focused",
    # a notice a reader speaks as it shows, wherever the focus is
    "object:state-changed:showing",
)


def application(name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_name() == name:
            return app
    sys.exit("no application named %r on the accessibility bus" % name)


def states(accessible):
    return sorted(Atspi.StateType(s).value_nick for s in accessible.get_state_set().get_states())


def actions(accessible):
    action = accessible.get_action_iface()
    if action is None:
        return []
    return [
        {"name": action.get_action_name(i), "key": action.get_key_binding(i)}
        for i in range(action.get_n_actions())
    ]


def describe(accessible, window, ancestors):
    return {
        "window": window,
        "role": accessible.get_role_name(),
        "name": accessible.get_name() or "",
        "description": accessible.get_description() or "",
        "states": states(accessible),
        "actions": actions(accessible),
        "ancestors": ancestors,
    }


def walk(accessible, window, ancestors, into):
    into.append(describe(accessible, window, ancestors))
    # The parts of a text box (its scroll bars and viewport) are its own business.
    if accessible.get_role() == Atspi.Role.TEXT:
        return
    below = ancestors + [accessible.get_role_name()] if ancestors or window else []
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child is not None:
            walk(child, window, below, into)


def tree(app_name):
    app = application(app_name)
    objects = []
    for index in range(app.get_child_count()):
        window = app.get_child_at_index(index)
        objects.append(describe(window, window.get_name(), []))
        for child_index in range(window.get_child_count()):
            walk(window.get_child_at_index(child_index), window.get_name(), [], objects)
    print(json.dumps(objects, indent=1))


def find(accessible, role, name):
    if accessible.get_role_name() == role and accessible.get_name() == name:
        return accessible
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        found = child is not None and find(child, role, name)
        if found:
            return found
    return None


def press(app_name, role, name):
    target = find(application(app_name), role, name)
    if target is None:
        sys.exit("no %s named %r" % (role, name))
    action = target.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []
    if "Press" not in names:
        sys.exit("the %s named %r has no Press action (it has %s)" % (role, name, names))
    if not action.do_action(names.index("Press")):
        sys.exit("the Press action failed")


def text(app_name, role, name):
    target = find(application(app_name), role, name)
    if target is None:
        sys.exit("no %s named %r" % (role, name))
    content = target.get_text_iface()
    if content is None:
        sys.exit("the %s named %r has no text" % (role, name))
    sys.stdout.write(content.get_text(0, -1))


def centre(app_name, role, name):
    target = find(application(app_name), role, name)
    if target is None:
        sys.exit("no %s named %r" % (role, name))
    box = target.get_extents(Atspi.CoordType.SCREEN)
    print(box.x + box.width // 2, box.y + box.height // 2)


def listen(app_name, seconds):
    def heard(event):
        source = event.source
        try:
            if source.get_application().get_name() != app_name:
                return
            record = {
                "type": event.type,
                "role": source.get_role_name(),
                "name": source.get_name() or "",
                "focused": "focused" in states(source),
                "detail": event.detail1,
                "data": event.any_data if isinstance(event.any_data, str) else "",
                "description": source.get_description() or "",
            }
        except GLib.Error:
            return  # the object went away meanwhile
        print(json.dumps(record), flush=True)

    listener = Atspi.EventListener.new(heard)
    for event_type in SPOKEN_EVENTS:
        listener.register(event_type)
    print("ready", flush=True)
    GLib.timeout_add(int(seconds * 1000), lambda: Atspi.event_quit() or False)
    Atspi.event_main()


def main(argv):
    if len(argv) == 3 and argv[1] == "tree":
        tree(argv[2])
    elif len(argv) == 5 and argv[1] == "press":
        press(argv[2], argv[3], argv[4])
    elif len(argv) == 5 and argv[1] == "text":
        text(argv[2], argv[3], argv[4])
    elif len(argv) == 5 and argv[1] == "centre":
        centre(argv[2], argv[3], argv[4])
    elif len(argv) == 4 and argv[1] == "listen":
        listen(argv[2], float(argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
