#!/usr/bin/env bash
# Builds what the package README shows against an installed package, as a
# reader would copy it: its CMakeLists.txt (the cmake block) with the
# targets it names; its C++ blocks as one main.cpp (the first block at the
# top, the others in order as the body of main); and every name of its
# class table, each a member of its row's classes (or a type or global),
# with only the row's headers included.
#   ReadmeSnippets.sh <README.md> <install prefix> <work folder>
set -euo pipefail
readme=$1
prefix=$2
work=$3

rm -rf "$work"
mkdir -p "$work"

# The fenced blocks of one language, without the indentation of their fence,
# each followed by a line "@@end".
blocks() {
  awk -v lang="$1" '
    !inside && match($0, "^ *```" lang "$") { inside = 1; indent = RLENGTH - length(lang) - 3; next }
    inside && $0 ~ /^ *```$/ { inside = 0; print "@@end"; next }
    inside { line = $0; sub("^ {0," indent "}", "", line); print line }
  ' "$readme"
}

cmake_block=$(blocks cmake | awk '/^@@end$/ { exit } { print }')
[[ -n $cmake_block ]] || { echo "ReadmeSnippets: no cmake block in $readme" >&2; exit 1; }
cpp_blocks=$(blocks cpp)
[[ -n $cpp_blocks ]] || { echo "ReadmeSnippets: no C++ blocks in $readme" >&2; exit 1; }
target=$(sed -n 's/^add_executable(\([^ )]*\) main\.cpp)$/\1/p' <<<"$cmake_block")
[[ -n $target ]] || { echo "ReadmeSnippets: the cmake block builds no main.cpp" >&2; exit 1; }

{
  awk '/^@@end$/ { exit } { print }' <<<"$cpp_blocks"
  echo
  echo "int main(int argc, char** argv) {"
  awk 'seen && !/^@@end$/ { print "    " $0 } /^@@end$/ { seen = 1 }' <<<"$cpp_blocks"
  echo "}"
} >"$work/main.cpp"

# The class table: "| `T1`, `T2` | `H1.h`, `H2.h` | ... `Name` ... |".
table=$(awk '/^## The classes you call/ { inside = 1; next }
             inside && /^## / { exit }
             inside && /^\| `/ { print }' "$readme")
[[ -n $table ]] || { echo "ReadmeSnippets: no class table in $readme" >&2; exit 1; }
names=()
row=0
while IFS= read -r line; do
  row=$((row + 1))
  IFS='|' read -r _ classes headers uses _ <<<"$line"
  ticked() { grep -o '`[^`]*`' <<<"$1" | tr -d '`' || true; }
  file=$work/names_$row.cpp
  {
    echo "// Row $row of the README's class table: $classes"
    for h in $(ticked "$headers"); do echo "#include <KVIB5/$h>"; done
    echo
    echo "template <class T, class Probe> struct KvBoth : T, Probe {};"
    echo "// KvHas_Name<T>: whether T has a member Name; then Name is ambiguous in KvBoth."
    echo "#define KV_PROBE(Name) struct KvProbe_##Name { int Name; }; \\"
    echo "    template <class T> constexpr bool KvHas_##Name = !requires { &KvBoth<T, KvProbe_##Name>::Name; };"
    kinds=()
    types=()
    for c in $(ticked "$classes"); do
      if [[ $c =~ ^([TE][A-Z]|Exception$) ]]; then
        types+=("$c")
        echo "static_assert(sizeof($c) > 0);"
      else
        echo "[[maybe_unused]] inline auto* kv_global_$c = &$c;"
      fi
    done
    for use in $(ticked "$uses" | sed 's/[(-].*//' | sort -u); do
      [[ $use =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || continue
      if [[ $use =~ ^([TE][A-Z]|Exception$) ]]; then
        echo "static_assert(sizeof($use) > 0);"
        continue
      fi
      echo "KV_PROBE($use)"
      check=""
      for c in "${types[@]}"; do check+="${check:+ || }KvHas_$use<$c>"; done
      echo "static_assert($check, \"the README names $use, which is no member of ${types[*]}\");"
      names+=("$use")
    done
  } >"$file"
done <<<"$table"

{
  printf '%s\n' "$cmake_block"
  echo
  echo "# The names of the class table, each row on its own headers."
  echo "file(GLOB kv_readme_names \${CMAKE_CURRENT_SOURCE_DIR}/names_*.cpp)"
  echo "add_library(readme_names OBJECT \${kv_readme_names})"
  echo "target_link_libraries(readme_names PRIVATE KVIB5::KVIB5 KVIB5::kvui KVIB5::kvcontrols)"
} >"$work/CMakeLists.txt"

echo "ReadmeSnippets: main.cpp of $(grep -c '' "$work/main.cpp") lines, ${#names[@]} names in $row rows"
cmake -S "$work" -B "$work/build" -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror ${KV_README_CXX_FLAGS:-}" >/dev/null
cmake --build "$work/build"
test -x "$work/build/$target"
echo "ReadmeSnippets: the README's snippets and names compile against the installed package"
