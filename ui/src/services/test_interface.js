// What the browser tests and benchmarks may ask of the page beyond what a
// user can do, as window.__korvelanthTest. app.js installs it only when the
// command host serves the page (over http; the desktop program serves it as
// app://), so the desktop program never carries it.
//
//   showInTree(path) → Promise   re-roots the folder tree at the folder of
//                                `path` with `path` marked, as opening that
//                                book does; resolves once it is shown
//   pageCache() → {bytes, budget, cached, decoded}
//                                the page cache's bytes and budget, the pages
//                                it holds and those decoded ahead
export function installTestInterface(target, { state, tree, cache }) {
  target.__korvelanthTest = Object.freeze({
    showInTree: (path) => tree.locateInTree(path),
    pageCache: () => ({
      bytes: cache.cacheBytes(),
      budget: state.cacheBudget,
      cached: cache.cachedPages(),
      decoded: cache.decodedPageIndices(),
    }),
  });
}
