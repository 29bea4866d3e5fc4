#!/usr/bin/env python3
"""Reads Filbrac's main window as a screen reader does, through AT-SPI.

Prints the window's accessible tree (role, name, states) and exits 1 when a
control that takes the focus has no name, or when a control that is not on
screen is exposed. The rows and cells of grids and lists are their content,
not controls, and are printed without being checked.
"""
import sys
import time

import pyatspi

WINDOW_TITLE = "Filbrac 1.0"
CONTENT_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX}


def find_window(timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == WINDOW_TITLE:
                    return window
        time.sleep(0.2)
    return None


def state_names(states):
    return sorted(pyatspi.stateToString(s) for s in states.getStates())


def walk(node, depth, checked, faults):
    states = node.getState()
    role = node.getRoleName()
    name = node.name or ""
    print("  " * depth + f'{role} "{name}" [{" ".join(state_names(states))}]')
    if checked:
        if states.contains(pyatspi.STATE_FOCUSABLE) and not name.strip():
            faults.append(f'{role} at depth {depth} takes the focus but has no name')
        if not states.contains(pyatspi.STATE_VISIBLE):
            faults.append(f'{role} "{name}" is not on screen but is exposed')
    inside_content = checked and node.getRole() in CONTENT_ROLES
    for child in node:
        if child is not None:
            walk(child, depth + 1, checked and not inside_content, faults)


def main():
    window = find_window(timeout=float(sys.argv[1]) if len(sys.argv) > 1 else 20.0)
    if window is None:
        print(f'no window "{WINDOW_TITLE}" on the accessibility bus', file=sys.stderr)
        return 1
    faults = []
    walk(window, 0, True, faults)
    for fault in faults:
        print("FAULT: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
