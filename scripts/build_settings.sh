# Sourced by the build scripts: `jobs`, the parallel build jobs and tests
# (JOBS, default every core), checked; and `launcher`, the compiler cache
# given at every configure where ccache is installed, and taken away where
# it is not, so that a build directory made before either follows.
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "${0##*/}: JOBS must be a number of jobs, 1 or more, not '$jobs'" >&2
    exit 2
fi
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
    launcher=(-UCMAKE_CXX_COMPILER_LAUNCHER)
fi
