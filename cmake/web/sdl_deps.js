// Runtime helpers that SDL2's own Emscripten backend calls (brought in by name at link time).
mergeInto(LibraryManager.library, {
  virla_sdl_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  virla_sdl_deps: function () {},
});
