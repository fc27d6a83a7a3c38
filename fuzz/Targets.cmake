# The fuzz targets: fuzz/fuzz_<name>.cpp, the library it reads through, and its seed corpus
# fuzz/seeds/<name> (plus the extra seed folders listed in TESSEL_FUZZ_EXTRA_SEEDS_<name>).
# Both the libFuzzer build (fuzz/CMakeLists.txt) and the seed replay of an ordinary build
# (fuzz/Replay.cmake) read this list.
set(TESSEL_FUZZ_TARGETS
    netscape:tessel_exchange
    opera:tessel_exchange
    transfer:tessel_exchange
    chromium:tessel_exchange
    bridge:tessel_bridge
    bookmarkfile:tessel_store
    bookmarkfile_protected:tessel_store
    bookmarkfile_modern:tessel_store
    tpf:tessel_exchange
    url:tessel_exchange
    instance:tessel_platform
    urllist:tessel_app
    ini:tessel_app
    textscan:tessel_exchange
    stock:tessel_exchange
    icon:tessel_iconimage
    tabicons:tessel_siteicons)
set(TESSEL_FUZZ_EXTRA_SEEDS_netscape ${PROJECT_SOURCE_DIR}/tests/exchange/fixtures)
set(TESSEL_FUZZ_EXTRA_SEEDS_stock ${PROJECT_SOURCE_DIR}/tests/exchange/fixtures)

# tessel_fuzz_seed_dirs(<name> <out-var>): the seed folders of a target.
function(tessel_fuzz_seed_dirs name out)
    set(dirs ${PROJECT_SOURCE_DIR}/fuzz/seeds/${name} ${TESSEL_FUZZ_EXTRA_SEEDS_${name}})
    set(${out} ${dirs} PARENT_SCOPE)
endfunction()
