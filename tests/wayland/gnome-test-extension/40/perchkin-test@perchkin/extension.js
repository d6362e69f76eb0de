// For Perchkin's end-to-end tests only: what the tests do to windows under
// a headless GNOME Shell, which has no other way in from outside. The
// variant for GNOME Shell 40 to 44; ../45 holds the one for 45 and later.
/* exported init */
const { Gio, GLib, Meta } = imports.gi;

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
  </interface>
</node>`;

function find(title) {
    return global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === title) || null;
}

class PerchkinTest {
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
        w.activate(global.get_current_time());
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
        if (on)
            w.maximize(Meta.MaximizeFlags.BOTH);
        else
            w.unmaximize(Meta.MaximizeFlags.BOTH);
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
            wm.append_new_workspace(false, global.display.get_current_time_roundtrip());
        wm.get_workspace_by_index(n).activate(global.display.get_current_time_roundtrip());
        return true;
    }
}

function init() {
    return new PerchkinTest();
}
