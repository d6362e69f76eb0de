// Perchkin's window facts from KWin. Perchkin loads this script through
// org.kde.KWin /Scripting while it runs (and unloads it when it ends): it
// tells Perchkin, over D-Bus, where the windows are, which one is active,
// and whether each is minimised or on the desktop shown. The reports are
// JSON, as desktop/README.md describes. Perchkin writes its bus name in
// place of the word below when it hands the script to KWin.
var perchkin = "@PERCHKIN_BUS_NAME@";

function key(w) {
    return String(w.internalId);
}

function shown(w) {
    if (w.minimized) return false;
    if (w.onAllDesktops) return true;
    if (w.desktops !== undefined) // KWin 6: a list of desktops
        return w.desktops.indexOf(workspace.currentDesktop) >= 0;
    return w.desktop === workspace.currentDesktop;
}

function facts(w) {
    var g = w.frameGeometry;
    return {
        id: key(w),
        x11: w.windowId > 0 ? w.windowId : 0,
        x: g.x, y: g.y, width: g.width, height: g.height,
        minimized: !!w.minimized,
        shown: shown(w),
        title: String(w.caption)
    };
}

function wanted(w) {
    return w && (w.normalWindow || w.dialog) && !w.specialWindow;
}

function windows() {
    return workspace.clientList ? workspace.clientList() : workspace.windowList();
}

function active() {
    var w = workspace.activeClient !== undefined ? workspace.activeClient : workspace.activeWindow;
    return wanted(w) ? key(w) : "";
}

// The windows bottom first, as KWin stacks them: what tells Perchkin that
// the window it sits on is hidden by others.
function stacking() {
    var order = workspace.stackingOrder;
    if (!order) { // KWin 5: each window knows its place
        order = [];
        var list = windows();
        for (var i = 0; i < list.length; ++i)
            if (typeof list[i].stackingOrder === "number") order.push(list[i]);
        order.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
    }
    var keys = [];
    for (var j = 0; j < order.length; ++j)
        if (wanted(order[j])) keys.push(key(order[j]));
    return keys;
}

function report(r) {
    r.stacking = stacking();
    callDBus(perchkin, "/org/perchkin/Windows", "org.perchkin.Windows", "Update", JSON.stringify(r));
}

function desktop() {
    var g = workspace.virtualScreenGeometry;
    return {x: g.x, y: g.y, width: g.width, height: g.height};
}

function everything() {
    var all = [];
    var list = windows();
    for (var i = 0; i < list.length; ++i)
        if (wanted(list[i])) all.push(facts(list[i]));
    report({desktop: desktop(), windows: all, active: active()});
}

function follow(w) {
    if (!wanted(w)) return;
    var changed = function () { report({window: facts(w), active: active()}); };
    w.frameGeometryChanged.connect(changed);
    w.captionChanged.connect(changed);
    if (w.minimizedChanged) w.minimizedChanged.connect(changed);
    if (w.fullScreenChanged) w.fullScreenChanged.connect(changed);
    if (w.desktopChanged) w.desktopChanged.connect(changed);
    if (w.desktopsChanged) w.desktopsChanged.connect(changed);
    if (w.stackingOrderChanged) w.stackingOrderChanged.connect(changed);
}

var list = windows();
for (var i = 0; i < list.length; ++i) follow(list[i]);

function added(w) {
    follow(w);
    if (wanted(w)) report({window: facts(w), active: active()});
}
function removed(w) {
    report({closed: key(w), active: active()});
}
function activated() {
    var w = workspace.activeClient !== undefined ? workspace.activeClient : workspace.activeWindow;
    if (wanted(w)) report({window: facts(w), active: key(w)});
    else report({active: ""});
}

if (workspace.clientAdded) {
    workspace.clientAdded.connect(added);
    workspace.clientRemoved.connect(removed);
    workspace.clientActivated.connect(activated);
    workspace.clientMinimized.connect(function (w) { report({window: facts(w), active: active()}); });
    workspace.clientUnminimized.connect(function (w) { report({window: facts(w), active: active()}); });
} else { // KWin 6
    workspace.windowAdded.connect(added);
    workspace.windowRemoved.connect(removed);
    workspace.windowActivated.connect(activated);
}
workspace.currentDesktopChanged.connect(everything);
workspace.virtualScreenGeometryChanged.connect(everything);
everything();
