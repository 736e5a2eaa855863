// The floating panel page's bridge to the program: the one script that touches the shell's
// global interface. It gives the page `window.api` (clipboard, window, ai, on) with the fallbacks
// of a plain browser, and `window.api.shell` for the page's own commands and events.
(function () {
  'use strict';
  var GLOBAL = '__velmarinthShell';
  var api = window.api || {};
  window.api = api;

  function present() {
    var g = window[GLOBAL];
    return !!(g && typeof g.invoke === 'function');
  }
  function invoke(name, args) {
    return window[GLOBAL].invoke(name, args || {});
  }
  function listen(name, handler) {
    return window[GLOBAL].listen(name, handler);
  }

  // Outside the shell: the browser's clipboard, else a selected text area and the copy command.
  function browserCopy(text) {
    function viaTextArea() {
      var area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.style.position = 'fixed';
      area.style.top = '-1000px';
      area.style.opacity = '0';
      document.body.appendChild(area);
      area.select();
      var copied = false;
      try { copied = document.execCommand('copy'); } catch (e) { copied = false; }
      area.remove();
      if (!copied) throw '复制失败';
    }
    if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
      return navigator.clipboard.writeText(text).catch(viaTextArea);
    }
    return new Promise(function (resolve) { viaTextArea(); resolve(); });
  }

  if (!api.clipboard) {
    api.clipboard = {
      write: function (text) {
        var t = String(text);
        return present() ? invoke('clipboard_write', { text: t }) : browserCopy(t);
      }
    };
  }

  if (!api.window) {
    api.window = {
      close: function () {
        if (present()) return invoke('close_window');
        window.close();
        return Promise.resolve();
      },
      minimize: function () {
        return present() ? invoke('minimize_window') : Promise.resolve();
      },
      setAlwaysOnTop: function (on) {
        return present() ? invoke('toggle_always_on_top', { on: !!on }) : Promise.resolve();
      },
      setSnap: function (enabled) {
        return present() ? invoke('set_snap', { enabled: !!enabled }) : Promise.resolve();
      },
      snapToWechat: function () {
        return present() ? invoke('snap_to_wechat') : Promise.resolve();
      },
      pasteToWechat: function (text) {
        var t = String(text);
        if (present()) return invoke('paste_to_wechat', { text: t });
        // No chat window to paste into: the reply at least reaches the clipboard, as callers
        // tell the user it did.
        return api.clipboard.write(t).catch(function () {}).then(function () {
          return { error: '当前环境不支持自动粘贴' };
        });
      },
      debugWindows: function () {
        return present() ? invoke('debug_windows') : Promise.resolve([]);
      }
    };
  }

  if (!api.ai) {
    api.ai = {
      generate: function (payload) {
        var p = payload || {};
        if (present()) return invoke('ai_generate', { message: p.message, scenario: p.scenario, count: p.count });
        return fetch('/api/ai', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(p)
        }).then(function (r) { return r.json(); }).then(function (j) {
          var first = j && Array.isArray(j.choices) ? j.choices[0] : null;
          var text = (j && j.text) || (first && first.message && first.message.content) || '';
          return { text: text };
        });
      }
    };
  }

  if (!api.on) api.on = {};
  function subscribe(name) {
    return function (callback) {
      if (!present()) return;
      listen(name, function (e) { callback(e ? e.payload : null); });
    };
  }
  api.on.focusSearch = subscribe('focusSearch');
  api.on.refresh = subscribe('refresh');

  if (!api.shell) {
    api.shell = {
      present: present,
      invoke: function (name, args) {
        return present() ? invoke(name, args) : Promise.reject('当前环境不支持该操作');
      },
      listen: function (name, handler) {
        return present() ? listen(name, handler) : Promise.resolve(function () {});
      }
    };
  }
})();
