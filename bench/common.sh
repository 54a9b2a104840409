# Shared by the peer benchmark scripts: installing a peer, a Release kwcli and a corpus
# of copied source. Expects ROOT, die and (for the corpus) SOURCE and MIN_MB from the
# sourcing script.

# Installs the Debian package $1 unless its command $2 is already there.
install_peer() {
    local package=$1 command=$2
    command -v "$command" > /dev/null && return
    echo "installing $package ..." >&2
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y "$package" > /dev/null
    else
        sudo apt-get install -y "$package" > /dev/null
    fi
    command -v "$command" > /dev/null || die "$package is not installed"
}

# Builds kwcli in Release into the folder $1 and sets KWCLI, unless KWCLI is given.
build_release_kwcli() {
    if [ -n "${KWCLI:-}" ]; then return; fi
    local build=$1
    echo "building a Release kwcli in $build ..." >&2
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKW_BUILD_TESTS=OFF \
        > /dev/null
    cmake --build "$build" --parallel 2 --target kwcli > /dev/null
    KWCLI=$build/bin/kwcli
}

# Copies of SOURCE, each in its own folder of $1, until the corpus reaches MIN_MB.
# Symbolic links are dropped: ripgrep does not follow them, sed -i replaces a link by a
# plain file, and kwcli follows links to files. Sets CORPUS_COPIES and CORPUS_MB.
copy_corpus() {
    local corpus=$1
    CORPUS_COPIES=0
    CORPUS_MB=0
    mkdir -p "$corpus"
    while [ "$CORPUS_MB" -lt "$MIN_MB" ]; do
        cp -r "$SOURCE" "$corpus/copy$CORPUS_COPIES"
        find "$corpus/copy$CORPUS_COPIES" -type l -delete
        CORPUS_COPIES=$((CORPUS_COPIES + 1))
        CORPUS_MB=$(du -sm --apparent-size "$corpus" | cut -f1)
    done
}
