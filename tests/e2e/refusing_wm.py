"""A reparenting window manager that lists full screen among what it supports
(_NET_SUPPORTED) and then ignores every request for it. It frames each window it maps (4-pixel
sides, a 20-pixel title) unless the window's Motif hints ask for no frame, follows those hints
as they change, moves and sizes windows as they ask (a framed one by its frame), and gives a window it maps the focus. Run by test_window_managers.py."""

import sys

from Xlib import X, Xatom, display


def main():
    x = display.Display()
    root = x.screen().root
    root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    check = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
    atom = x.intern_atom
    for window in (check, root):
        window.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32,
                         [atom("_NET_WM_STATE"), atom("_NET_WM_STATE_FULLSCREEN")])
    motif = atom("_MOTIF_WM_HINTS")
    frames = {}

    def framed(client):
        hints = client.get_full_property(motif, X.AnyPropertyType)
        fields = list(hints.value) if hints is not None else []
        return not (len(fields) >= 3 and fields[0] & 2 and fields[2] == 0)

    def lay_out(client):
        size = client.get_geometry()
        if framed(client):
            frames[client.id].configure(width=size.width + 8, height=size.height + 24)
            client.configure(x=4, y=20)
        else:
            frames[client.id].configure(width=size.width, height=size.height)
            client.configure(x=0, y=0)

    x.sync()
    print("managing", flush=True)
    while True:
        event = x.next_event()
        try:
            if event.type == X.MapRequest:
                client = event.window
                if client.id not in frames:
                    size = client.get_geometry()
                    frames[client.id] = root.create_window(size.x, size.y, size.width + 8, size.height + 24, 0,
                                                           X.CopyFromParent, background_pixel=0x808080,
                                                           event_mask=X.SubstructureRedirectMask)
                    client.change_attributes(event_mask=X.PropertyChangeMask | X.StructureNotifyMask)
                    client.reparent(frames[client.id], 4, 20)
                    lay_out(client)
                frames[client.id].map()
                client.map()
                client.set_input_focus(X.RevertToParent, X.CurrentTime)
            elif event.type == X.ConfigureRequest:
                changes = {}
                if event.value_mask & X.CWWidth:
                    changes["width"] = event.width
                if event.value_mask & X.CWHeight:
                    changes["height"] = event.height
                moved = {}
                if event.value_mask & X.CWX:
                    moved["x"] = event.x
                if event.value_mask & X.CWY:
                    moved["y"] = event.y
                if event.window.id in frames:
                    if changes:
                        event.window.configure(**changes)
                    if moved:
                        frames[event.window.id].configure(**moved)
                    lay_out(event.window)
                elif changes or moved:   # not managed yet: as asked
                    event.window.configure(**changes, **moved)
            elif event.type == X.PropertyNotify and event.atom == motif and event.window.id in frames:
                lay_out(event.window)
            elif event.type in (X.UnmapNotify, X.DestroyNotify) and event.window.id in frames:
                frame = frames.pop(event.window.id)
                if event.type == X.UnmapNotify:
                    event.window.reparent(root, 0, 0)
                frame.destroy()
            x.flush()
        except Exception as error:  # a window gone meanwhile
            print(f"refusing_wm: {error!r}", file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
