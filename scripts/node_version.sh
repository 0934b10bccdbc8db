# shellcheck shell=bash
# Which Node.js the front end's tools need, for scripts/setup (sourced).
#
# vite 7, which vitest runs on, needs Node.js 20.19 or later within 20, or 22.12
# or later; Debian 12's own nodejs is 18. Where the node on PATH is older, setup
# installs kv_node_release, the Node.js build that the package registry ships
# as a package, at an exact version.
# Both read by scripts/setup.
# shellcheck disable=SC2034
kv_node_release=22.24.0
# shellcheck disable=SC2034
kv_node_needed="20.19 or later within 20, or 22.12 or later"

# The version of the node on PATH ("v20.19.0"), or nothing when there is none.
kv_node_version() {
  command -v node >/dev/null 2>&1 || return 0
  node --version 2>/dev/null || true
}

# Whether the node on PATH runs the front end's tools.
kv_node_is_recent() {
  local version major minor
  version=$(kv_node_version)
  [[ $version =~ ^v([0-9]+)\.([0-9]+)\.[0-9]+ ]] || return 1
  major=$((10#${BASH_REMATCH[1]}))
  minor=$((10#${BASH_REMATCH[2]}))
  ((major == 20 && minor >= 19)) || ((major == 22 && minor >= 12)) || ((major > 22))
}
