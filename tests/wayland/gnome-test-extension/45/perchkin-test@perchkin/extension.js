// For Perchkin's end-to-end tests only: what the tests do to windows under
// a headless GNOME Shell, which has no other way in from outside. The
// variant for GNOME Shell 45 and later (ES modules); ../40 holds the one for
// 40 to 44.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const IFACE = `<node>
  <interface name="org.perchkin.Test">
    <method name="Env"><arg type="s" direction="out"/></method>
    <method name="Frame"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
    <method name="Place"><arg type="s" direction="in"/><arg type="i" direction="in"/>
      <arg type="i" direction="in"/><arg type="b" direction="out"/></method>
    <method name="Activate"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <method name="FullScreen"><arg type="s" direction="in"/><arg type="b" direction="in"/>
      <arg type="b" direction="out"/></method>
    <method name="Maximize"><arg type="s" direction="in"/><arg type="b" direction="in"/>
      <arg type="b" direction="out"/></method>
    <method name="Minimize"><arg type="s" direction="in"/><arg type="b" direction="in"/>
      <arg type="b" direction="out"/></method>
    <method name="ShowWorkspace"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
    <method name="Screenshot"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
</node>`;

function find(title) {
    return global.display.list_all_windows().find(w => w.get_title() === title) || null;
}

export default class PerchkinTest extends Extension {
    enable() {
        // The Shell places a new window when it is first shown, which on
        // Wayland may come well after the window is listed: a test that
        // moved it before then would see it moved again. Windows there
        // before us are already shown; X11 windows (which some Shells list
        // only once shown) keep the place their client asked for.
        this._shown = new WeakSet(global.display.list_all_windows());
        this._created = global.display.connect('window-created', (d, w) => {
            w.connect('shown', () => this._shown.add(w));
        });
        this._dbus = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._dbus.export(Gio.DBus.session, '/org/perchkin/Test');
    }

    disable() {
        global.display.disconnect(this._created);
        this._dbus.unexport();
        this._dbus = null;
    }

    Env() {
        return JSON.stringify({display: GLib.getenv('DISPLAY') || '', xauthority: GLib.getenv('XAUTHORITY') || ''});
    }

    Frame(title) {
        const w = find(title);
        if (!w || (!this._shown.has(w) && w.get_client_type() !== Meta.WindowClientType.X11))
            return '{}';
        const r = w.get_frame_rect();
        return JSON.stringify({x: r.x, y: r.y, w: r.width, h: r.height, active: w.has_focus()});
    }

    Place(title, x, y) {
        const w = find(title);
        if (!w)
            return false;
        w.move_frame(true, x, y);
        return true;
    }

    Activate(title) {
        const w = find(title);
        if (!w)
            return false;
        // A time the display server has seen: newer Shells refuse an
        // activation stamped with none as stolen focus.
        const time = global.display.get_current_time_roundtrip?.() ?? global.get_current_time();
        Main.activateWindow(w, time);
        // Focus-stealing prevention may still say no to a test: then raised
        // and focused directly, as a click would.
        if (!w.has_focus()) {
            w.raise();
            w.focus(time);
        }
        return true;
    }

    FullScreen(title, on) {
        const w = find(title);
        if (!w)
            return false;
        if (on)
            w.make_fullscreen();
        else
            w.unmake_fullscreen();
        return true;
    }

    Maximize(title, on) {
        const w = find(title);
        if (!w)
            return false;
        // Newer Shells maximise both ways and take no flags.
        const both = Meta.MaximizeFlags?.BOTH;
        try {
            if (on)
                w.maximize(both);
            else
                w.unmaximize(both);
        } catch {
            if (on)
                w.maximize();
            else
                w.unmaximize();
        }
        return true;
    }

    Minimize(title, on) {
        const w = find(title);
        if (!w)
            return false;
        if (on)
            w.minimize();
        else
            w.unminimize();
        return true;
    }

    // Workspace n, counted from 0; made first when there are fewer.
    ShowWorkspace(n) {
        const wm = global.workspace_manager;
        while (wm.get_n_workspaces() <= n)
            wm.append_new_workspace(false, global.display.get_current_time_roundtrip?.() ?? global.get_current_time());
        wm.get_workspace_by_index(n).activate(global.display.get_current_time_roundtrip?.() ?? global.get_current_time());
        return true;
    }

    // Lets the tests use the Shell's own screenshot service, which only
    // its own tools may use otherwise.
    Screenshot(path) {
        global.context.unsafe_mode = true;
        return true;
    }
}
