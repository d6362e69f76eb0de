// Perchkin's window facts from GNOME Shell: an object on the Shell's bus
// connection, /org/perchkin/Windows, that answers GetState and sends Changed
// whenever a window moves, is resized, minimised, renamed, closed or
// activated, or another workspace is shown, and whenever the stacking order
// may have changed. Reports are JSON, as desktop/README.md in Perchkin's
// sources describes. This is the variant for GNOME Shell 40 to 44; 45 and
// later load the one in ../45, an ES module.
/* exported init */
const { Gio, GLib, Meta } = imports.gi;

const IFACE = `<node>
  <interface name="org.perchkin.Windows">
    <method name="GetState"><arg type="s" direction="out" name="report"/></method>
    <signal name="Changed"><arg type="s" name="report"/></signal>
  </interface>
</node>`;

const WANTED = [Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG];

class PerchkinWindows {
    enable() {
        this._followed = new Map();
        this._dbus = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._dbus.export(Gio.DBus.session, '/org/perchkin/Windows');
        this._displaySignals = [
            global.display.connect('notify::focus-window', () => this._send({active: this._active()})),
            global.display.connect('window-created', (d, w) => this._follow(w, true)),
        ];
        this._workspaceSignal = global.workspace_manager.connect('active-workspace-changed',
            () => this._send(this._state()));
        this._sizeSignal = global.display.connect('workareas-changed', () => this._send(this._state()));
        // A raise changes what covers what without a change of focus.
        this._stackSignal = global.display.connect('restacked', () => this._send({}));
        for (const actor of global.get_window_actors())
            this._follow(actor.meta_window, false);
        this._send(this._state());
    }

    disable() {
        for (const id of this._displaySignals)
            global.display.disconnect(id);
        global.display.disconnect(this._sizeSignal);
        global.display.disconnect(this._stackSignal);
        global.workspace_manager.disconnect(this._workspaceSignal);
        for (const [w, ids] of this._followed) {
            for (const id of ids)
                w.disconnect(id);
        }
        this._followed.clear();
        // Perchkin hides until the extension is back.
        this._send({windows: [], active: '', stacking: []});
        this._dbus.unexport();
        this._dbus = null;
    }

    GetState() {
        return JSON.stringify(this._state());
    }

    _wanted(w) {
        return w && WANTED.includes(w.get_window_type()) && !w.is_skip_taskbar();
    }

    _key(w) {
        return String(w.get_id());
    }

    _facts(w) {
        const r = w.get_frame_rect();
        // An X11 window's description starts with its X id (newer Shells
        // add the title after it).
        const d = w.get_description() || '';
        const xid = w.get_client_type() === Meta.WindowClientType.X11 ? /^0x([0-9a-f]+)\b/i.exec(d) : null;
        const x11 = xid ? parseInt(xid[1], 16) : 0;
        const ws = global.workspace_manager.get_active_workspace();
        return {
            id: this._key(w),
            x11,
            x: r.x, y: r.y, width: r.width, height: r.height,
            minimized: w.minimized,
            shown: w.showing_on_its_workspace() && (w.is_on_all_workspaces() || w.located_on_workspace(ws)),
            title: w.get_title() || '',
        };
    }

    _active() {
        const w = global.display.focus_window;
        return this._wanted(w) ? this._key(w) : '';
    }

    _windows() {
        return global.get_window_actors().map(a => a.meta_window).filter(w => this._wanted(w));
    }

    // The ids of the windows there are, bottom first.
    _stackingOrder() {
        return global.display.sort_windows_by_stacking(this._windows()).map(w => this._key(w));
    }

    _state() {
        const [width, height] = global.display.get_size();
        const windows = this._windows().map(w => this._facts(w));
        return {desktop: {x: 0, y: 0, width, height}, windows, active: this._active(), stacking: this._stackingOrder()};
    }

    _follow(w, announce) {
        if (!this._wanted(w) || this._followed.has(w))
            return;
        const changed = () => this._send({window: this._facts(w), active: this._active()});
        const ids = ['position-changed', 'size-changed', 'notify::minimized', 'notify::title',
            'workspace-changed'].map(s => w.connect(s, changed));
        ids.push(w.connect('unmanaged', () => {
            this._followed.delete(w);
            // The Shell may still list a window it is letting go.
            const closed = this._key(w);
            const stacking = this._stackingOrder().filter(k => k !== closed);
            this._send({closed, active: this._active(), stacking});
        }));
        this._followed.set(w, ids);
        if (announce)
            changed();
    }

    // Every report carries the stacking order: any change may have changed it.
    _send(report) {
        if (!this._dbus)
            return;
        if (!report.stacking)
            report.stacking = this._stackingOrder();
        this._dbus.emit_signal('Changed', new GLib.Variant('(s)', [JSON.stringify(report)]));
    }
}

function init() {
    return new PerchkinWindows();
}
