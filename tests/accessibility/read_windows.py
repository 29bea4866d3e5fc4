#!/usr/bin/env python3
"""Reads every window of Filbrac as a screen reader does, through AT-SPI.

Starting from the main window, it opens each window in turn the way a user
does, by pressing the program's own buttons through the buttons' accessible
actions: both catalogue editors, the backup window and its folder chooser,
the restore window, the about window, the report's progress window, the
print preview and the print dialog the preview opens. Each window's
accessible tree (role, name, states) is printed; the check fails when a
control that takes the focus, a table or a picture has no name, or when a
control that is not on screen is exposed. The rows and cells of grids and
lists, and the tabs of a tab bar, are their content, not controls: they are
neither checked nor walked (Qt's tab bar lists its two scroll buttons whether
they show or not).

Usage: read_windows.py [SECONDS]   (how long to wait for each window)
With FILBRAC_WINDOW_SHOTS set to a folder, the screen is also saved there as
each window is read (NN.png, in reading order), to compare two builds'
windows pixel for pixel.
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

MAIN_TITLE = "Filbrac 1.0"
CONTENT_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX,
                 pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_PAGE_TAB_LIST}
NAMED_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_IMAGE}

timeout = 20.0
faults = []
read_titles = []


class Missing(Exception):
    pass


def state_names(states):
    return sorted(pyatspi.stateToString(s) for s in states.getStates())


def labels(node):
    """The labels a screen reader reads a control by, besides its name."""
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [f'"{relation.getTarget(i).name}"' for i in range(relation.getNTargets())]
    return " labelled by " + ", ".join(names) if names else ""


def walk(node, depth, window_name):
    states = node.getState()
    role = node.getRoleName()
    name = node.name or ""
    print("  " * depth + f'{role} "{name}" [{" ".join(state_names(states))}]{labels(node)}')
    where = f'in "{window_name}": {role} at depth {depth}'
    if not name.strip():
        if states.contains(pyatspi.STATE_FOCUSABLE):
            faults.append(f"{where} takes the focus but has no name")
        elif node.getRole() in NAMED_ROLES:
            faults.append(f"{where} has no name")
    if depth > 0 and not states.contains(pyatspi.STATE_VISIBLE):
        faults.append(f'{where} "{name}" is not on screen but is exposed')
    if node.getRole() in CONTENT_ROLES:
        if node.childCount:
            print("  " * (depth + 1) + f"({node.childCount} items, not read)")
        return
    for child in node:
        if child is not None:
            walk(child, depth + 1, window_name)


def application():
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == MAIN_TITLE:
                    return app
        time.sleep(0.2)
    raise Missing(f'no window "{MAIN_TITLE}" on the accessibility bus')


def shown_windows(app):
    windows = []
    for window in app:
        if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
            windows.append(window)
    return windows


def wait_for_window(app, title=None, gone=None):
    """The shown window called `title`, or else the first one shown that was not among `gone`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window in shown_windows(app):
            if title is not None and window.name == title:
                return window
            if title is None and gone is not None and all(window != g for g in gone):
                return window
        time.sleep(0.1)
    raise Missing(f'window "{title or "(new)"}" did not show')


def wait_until_hidden(app, window):
    """Waits for this window (not another of the same title) to close."""
    name = window.name
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if all(w != window for w in shown_windows(app)):
            return
        time.sleep(0.1)
    raise Missing(f'window "{name}" did not close')


def find_control(node, name):
    if (node.name or "").strip() == name and node.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON):
        return node
    if node.getRole() in CONTENT_ROLES:
        return None
    for child in node:
        if child is not None:
            found = find_control(child, name)
            if found is not None:
                return found
    return None


_bus = None


def press(window, name):
    """Presses the button called `name` without waiting for what it opens: a
    button that runs a modal window from its click answers only once that
    window closes."""
    global _bus
    button = find_control(window, name)
    if button is None:
        raise Missing(f'no button "{name}" in "{window.name}"')
    action = button.queryAction()
    index = next((i for i in range(action.nActions) if action.getName(i).lower() == "press"), 0)
    if _bus is None:
        address = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
            GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        _bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
    _bus.call(button.app.bus_name, button.path, "org.a11y.atspi.Action", "DoAction",
              GLib.Variant("(i)", (index,)), None, Gio.DBusCallFlags.NO_AUTO_START, -1, None, None, None)


def read(window):
    name = window.name or "(untitled window)"
    print(f'== "{name}"')
    read_titles.append(name)
    walk(window, 0, name)
    shots = os.environ.get("FILBRAC_WINDOW_SHOTS")
    if shots:
        time.sleep(0.5)   # the last paint of a window just shown
        subprocess.run(["import", "-window", "root", os.path.join(shots, f"{len(read_titles):02}.png")], check=True)


def visit(app, opener, button, title=None, inside=None, leave=()):
    """Presses `button` in `opener`, reads the window it opens, runs `inside`
    on it, then leaves it by pressing each (window title, button) of `leave`
    in turn (None stands for the window itself)."""
    before = shown_windows(app)
    press(opener, button)
    window = wait_for_window(app, title, gone=before)
    read(window)
    if inside is not None:
        inside(window)
    for owner, leave_button in leave:
        press(window if owner is None else wait_for_window(app, owner), leave_button)
    wait_until_hidden(app, window)


def main():
    global timeout
    if len(sys.argv) > 1:
        timeout = float(sys.argv[1])
    try:
        app = application()
        main_window = wait_for_window(app, MAIN_TITLE)
        read(main_window)

        visit(app, main_window, "Liste des catégories", "Saisie des catégories", leave=[(None, "Quiiter")])
        visit(app, main_window, "Liste des articles", "Saisie des articles", leave=[(None, "Quitter")])
        visit(app, main_window, "Sauvegarde des données", "Sauvegarde des données",
              inside=lambda backup: visit(app, backup, "Choisir le dossier", "Sélectionner un répertoire",
                                          leave=[(None, "Annuler")]),
              leave=[(None, "Quitter")])
        visit(app, main_window, "Restauration des données", "Restauration des données ",
              leave=[(None, "Quitter"), ("Informations", "OK")])
        visit(app, main_window, "A propos", "A props", leave=[(None, "Ok")])
        # The first print's progress window waits for its cancel; the second print runs through.
        visit(app, main_window, "Imprimer la liste", leave=[(None, "Annuler")])

        def print_dialog(preview):
            before = shown_windows(app)
            press(preview, "Imprimer")
            window = wait_for_window(app, gone=before)
            if window.getRole() == pyatspi.ROLE_ALERT:   # no printer installed: said first
                press(window, "OK")
                wait_until_hidden(app, window)
                window = wait_for_window(app, gone=before)
            read(window)
            # Its options show below it on request: read them too.
            options = find_control(window, "Options >>")
            if options is not None:
                press(window, "Options >>")
                deadline = time.monotonic() + timeout
                while find_control(window, "Options <<") is None and time.monotonic() < deadline:
                    time.sleep(0.1)
                read(window)
            press(window, "Annuler")
            wait_until_hidden(app, window)

        visit(app, main_window, "Imprimer la liste", "Aperçu avant impression", inside=print_dialog,
              leave=[(None, "Fermer")])
    except (Missing, GLib.Error) as error:
        faults.append(str(error))

    print(f"read {len(read_titles)} windows: " + ", ".join(f'"{t}"' for t in read_titles))
    for fault in faults:
        print("FAULT: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
