#!/usr/bin/python3
"""Reads and drives a program through the accessibility bus, as a screen reader does.

Run with Debian's python3 (pyatspi) and the environment of a private session bus whose
accessibility bus runs (tests/support/AccessibilityBus.h starts both).

  atspi.py dump APP                      every object of APP: indent, role, "name", states
  atspi.py act APP ROLE NAME ACTION      does the named action ("Press", "Toggle", ...)
  atspi.py text APP ROLE NAME TEXT       replaces the text of an editable field
  atspi.py select APP ROLE NAME ITEM     picks the item named ITEM of a list or combo box
  atspi.py focus APP ROLE NAME           gives the object the keyboard focus

ROLE is the role's name as pyatspi prints it ("push button", "check box", "combo box");
NAME the accessible name, or the text of the label that names it. APP is the application's name. Exit code 0 on success, 1 when the
object or the action is not there (with the reason on standard error), 2 on a usage error.
"""

import sys
import time

import pyatspi


def find_app(name, timeout=20.0):
    deadline = time.monotonic() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name and app.name.lower() == name.lower():
                return app
        if time.monotonic() > deadline:
            raise LookupError("no application named %r on the accessibility bus" % name)
        time.sleep(0.2)


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def label_of(node):
    """The name, or else the text of the label that names the object ("&" marks dropped)."""
    if node.name:
        return node.name
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and target.name:
                    return target.name.replace("&", "")
    return ""


def find(app, role, name, timeout=10.0):
    """The object on screen in the window opened last (a dialog before the window under it);
    else any object of that role and name."""
    deadline = time.monotonic() + timeout
    while True:
        windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
        matches = [node for window in reversed(windows) if window is not None
                   for node, _ in walk(window)
                   if node.getRoleName() == role and label_of(node) == name]
        for node in matches:
            if node.getState().contains(pyatspi.STATE_SHOWING):
                return node
        if matches:
            return matches[0]
        if time.monotonic() > deadline:
            raise LookupError("no %s named %r" % (role, name))
        time.sleep(0.2)


def states(node):
    names = []
    state_set = node.getState()
    for state in (pyatspi.STATE_ENABLED, pyatspi.STATE_FOCUSABLE, pyatspi.STATE_FOCUSED,
                  pyatspi.STATE_CHECKED, pyatspi.STATE_SELECTED, pyatspi.STATE_SHOWING):
        if state_set.contains(state):
            names.append(pyatspi.stateToString(state))
    return names


def value_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    try:
        return str(node.queryValue().currentValue)
    except NotImplementedError:
        return None


def dump(app):
    for node, depth in walk(app):
        line = '%s%s "%s"' % ("  " * depth, node.getRoleName(), label_of(node))
        value = value_of(node)
        if value:
            line += " = %r" % value
        line += " [%s]" % ",".join(states(node))
        if node.description:
            line += " (%s)" % node.description
        print(line)


def act(node, action_name):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == action_name.lower():
            return action.doAction(i)
    names = [action.getName(i) for i in range(action.nActions)]
    raise LookupError("no action %r (has %s)" % (action_name, ", ".join(names)))


def select(node, item):
    selection = node.querySelection()
    for parent in [node] + [node.getChildAtIndex(i) for i in range(node.childCount)]:
        for i in range(parent.childCount):
            if parent.getChildAtIndex(i).name == item:
                target = parent.querySelection() if parent is not node else selection
                return target.selectChild(i)
    raise LookupError("no item %r" % item)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, app = argv[1], find_app(argv[2])
    if command == "dump":
        dump(app)
        return 0
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    node = find(app, argv[3], argv[4])
    if command == "act" and len(argv) == 6:
        ok = act(node, argv[5])
    elif command == "text" and len(argv) == 6:
        ok = node.queryEditableText().setTextContents(argv[5])
    elif command == "select" and len(argv) == 6:
        ok = select(node, argv[5])
    elif command == "focus":
        ok = node.queryComponent().grabFocus()
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0 if ok or ok is None else 1


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except LookupError as error:
        print(error, file=sys.stderr)
        sys.exit(1)
