#!/usr/bin/env bash
# The dependency rule of ARCHITECTURE.md: a source file includes headers of
# its own folder and of folders in lower layers only. Usage: layers_test.sh
# SOURCE_ROOT. Prints every include that breaks the rule; fails if any does.
set -u
root=${1:?source root}

# Folder and layer, bottom up. Folders on one layer may not include each other.
declare -A layer=(
  [base]=0
  [qthfile]=1 [aprs]=1 [env]=1
  [engine]=2
  [station_folder]=3
  [velmo]=4 [ordwin]=4 [velmod]=4
  [os]=5
  [velmod_runtime]=6 [ui]=6
  [programs]=7
)

broken=0
checked=0
for folder in "${!layer[@]}"; do
  [[ -d "$root/$folder" ]] || { echo "layers: $folder/ is missing"; broken=1; continue; }
  while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    while IFS= read -r line; do
      included=${line#*\"}
      included=${included%%\"*}
      target=${included%%/*}
      [[ $target == "$folder" ]] && continue
      if [[ -z ${layer[$target]+set} ]]; then
        echo "${file#$root/}: includes \"$included\", which is in no layer"
        broken=1
      elif ((layer[$target] >= layer[$folder])); then
        echo "${file#$root/}: includes \"$included\" (layer ${layer[$target]}, $target/) from layer ${layer[$folder]} ($folder/)"
        broken=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file")
  done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

# Every folder of sources is in a layer, so a new one cannot slip past the rule.
while IFS= read -r -d '' dir; do
  name=$(basename "$dir")
  [[ -n ${layer[$name]+set} ]] && continue
  case $name in tests | bench | build* | packaging | docs | scripts | .*) continue ;; esac
  if compgen -G "$dir/*.cpp" >/dev/null || compgen -G "$dir/*.h" >/dev/null; then
    echo "layers: $name/ holds sources but is in no layer; add it to ARCHITECTURE.md and this test"
    broken=1
  fi
done < <(find "$root" -mindepth 1 -maxdepth 1 -type d -print0)

((checked > 0)) || { echo "layers: no source files found under $root"; exit 1; }
if ((broken)); then
  echo "layers: FAILED ($checked files checked)"
  exit 1
fi
echo "layers: $checked files keep the dependency rule"
