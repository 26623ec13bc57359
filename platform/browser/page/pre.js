// The page's side of the game: the preference folder on IndexedDB, sound that starts on the first
// touch, the back gesture, the canvas's size, and a small window.hushmoor for tests and tools.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // The preference file lives in IndexedDB: filled in before main runs, copied out after changes.
  FS.mkdir("/hushmoor");
  FS.mount(IDBFS, {}, "/hushmoor");
  addRunDependency("hushmoor-preferences");
  FS.syncfs(true, function (error) {
    if (error) console.warn("stored preferences could not be read: " + error);
    removeRunDependency("hushmoor-preferences");
  });
});

// Browsers let a page make sound only after the player touched it, and a phone may hold it again
// later (a call, another app in front): any touch or key starts it again.
(function () {
  function resume() {
    if (typeof AL !== "undefined" && AL.contexts) {
      for (var id in AL.contexts) {
        var context = AL.contexts[id];
        if (context && context.audioCtx && context.audioCtx.state === "suspended") context.audioCtx.resume();
      }
    }
  }
  ["pointerdown", "touchstart", "touchend", "keydown", "mousedown"].forEach(function (type) {
    window.addEventListener(type, resume, { capture: true, passive: true });
  });
})();

// The browser's back button or gesture is the device back key: an entry of our own is kept on the
// history so going back stays on the page, and each back press is counted for the game.
(function () {
  Module.hmBackPresses = 0;
  if (!window.history || !history.pushState) return;
  history.replaceState({ hushmoor: "base" }, "");
  history.pushState({ hushmoor: "game" }, "");
  window.addEventListener("popstate", function () {
    Module.hmBackPresses++;
    history.pushState({ hushmoor: "game" }, "");
  });
})();

// The canvas fills the page; the game draws at its size in device pixels.
Module.hmCanvasPixels = function () {
  var canvas = Module.canvas;
  var ratio = window.devicePixelRatio || 1;
  var w = canvas ? canvas.clientWidth : window.innerWidth;
  var h = canvas ? canvas.clientHeight : window.innerHeight;
  return [Math.round(w * ratio), Math.round(h * ratio)];
};

// For tests and tools: the scene shown, frames run, where a widget is (page pixels), the player,
// the preferences.
window.hushmoor = {
  scene: function () { return Module.hmScene || ""; },
  frame: function () { return Module.hmFrame || 0; },
  // When a scene's first frame was shown, ms since the page started loading (null: not yet).
  sceneShownAt: function (name) { return (Module.hmSceneShown || {})[name] || null; },
  widgetRect: function (name) {
    var out = Module._malloc(16);
    try {
      if (!Module.ccall("hm_widget_rect", "number", ["string", "number"], [name, out])) return null;
      var f = HEAPF32.subarray(out >> 2, (out >> 2) + 4);
      var canvas = Module.canvas.getBoundingClientRect();
      return { x: canvas.left + f[0], y: canvas.top + f[1], width: f[2], height: f[3] };
    } finally {
      Module._free(out);
    }
  },
  player: function () {
    var out = Module._malloc(24);
    try {
      if (!Module.ccall("hm_player_position", "number", ["number"], [out])) return null;
      var f = HEAPF32.subarray(out >> 2, (out >> 2) + 6);
      return { x: f[0], y: f[1], z: f[2], forward: { x: f[3], y: f[4], z: f[5] } };
    } finally {
      Module._free(out);
    }
  },
  preference: function (key, isFloat) {
    return Module.ccall("hm_preference", "number", ["string", "number"], [key, isFloat ? 1 : 0]);
  },
  // True while preferences are being copied out to IndexedDB.
  storing: function () { return !!Module.hmSyncing; },
  memoryBytes: function () { return HEAP8.length; },
  // The sound's state: "running" once the page may play ("suspended" before the first touch),
  // "none" without a sound device.
  soundState: function () {
    if (typeof AL === "undefined" || !AL.contexts) return "none";
    for (var id in AL.contexts) {
      var context = AL.contexts[id];
      if (context && context.audioCtx) return context.audioCtx.state;
    }
    return "none";
  },
  // The main thread's time in the last frame, ms (the GL's own work runs in the browser's GPU process).
  frameWork: function () {
    return { all: Module.hmWorkMs || 0, drawing: Module.hmDrawMs || 0, viewScale: Module.hmViewScale || 0 };
  },
};
