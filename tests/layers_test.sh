#!/usr/bin/env bash
# The dependency rule of ARCHITECTURE.md: a source file includes headers of
# its own folder and of folders in lower layers only; in velmod/, whose
# folders are rooms in an order of their own, a file includes headers of its
# own room and of lower rooms only, and a room's decisions (the files its
# CMakeLists.txt names after DECISIONS) include no header of the system's
# (env/, os/) nor any room's runtime. Usage: layers_test.sh SOURCE_ROOT.
# Prints every include that breaks the rule; fails if any does.
set -u
root=${1:?source root}

# Folder and layer, bottom up. Folders on one layer may not include each other.
declare -A layer=(
  [base]=0
  [qthfile]=1 [aprs]=1 [env]=1
  [engine]=2
  [station_folder]=3
  [velmo]=4 [ordwin]=4
  [os]=5
  [velmod]=6 [ui]=6
  [programs]=7
)

# velmod's rooms, bottom up (velmod/CMakeLists.txt lists them in this order).
rooms=(core links air questions positions answers page settings check daemon)
declare -A room_rank=()
for i in "${!rooms[@]}"; do room_rank[${rooms[$i]}]=$i; done

broken=0
checked=0

# The files a room's CMakeLists.txt names after WORD (DECISIONS or RUNTIME).
room_files() {
  awk -v word="$2" '
    { for (i = 1; i <= NF; i++) {
        if ($i == "DECISIONS" || $i == "RUNTIME" || $i ~ /^\)/) taking = ($i == word)
        else if (taking && $i ~ /\.(h|cpp)$/) print $i
    } }' "$root/velmod/$1/CMakeLists.txt"
}
listed=$(sed -n 's/^set(velmod_rooms \(.*\))$/\1/p' "$root/velmod/CMakeLists.txt")
if [[ $listed != "${rooms[*]}" ]]; then
  echo "layers: velmod/CMakeLists.txt builds the rooms \"$listed\", this test orders \"${rooms[*]}\""
  broken=1
fi
declare -A decision=() runtime=()
for room in "${rooms[@]}"; do
  [[ -f "$root/velmod/$room/CMakeLists.txt" ]] || { echo "layers: velmod/$room/CMakeLists.txt is missing"; broken=1; continue; }
  while read -r name; do decision[velmod/$room/$name]=1; done < <(room_files "$room" DECISIONS)
  while read -r name; do runtime[velmod/$room/$name]=1; done < <(room_files "$room" RUNTIME)
done

# Within velmod/: the room order, and decisions apart from the system.
check_room_include() {  # file (relative), included
  local file=$1 included=$2 own target
  own=$(cut -d/ -f2 <<<"$file")
  if [[ $included == velmod/* ]]; then
    target=$(cut -d/ -f2 <<<"$included")
    if [[ -z ${room_rank[$target]+set} || $included != velmod/$target/* ]]; then
      echo "$file: includes \"$included\", which is in no room of velmod/"
      broken=1
    elif ((room_rank[$target] > room_rank[$own])); then
      echo "$file: includes \"$included\" (room $target/) from the lower room $own/"
      broken=1
    elif [[ -n ${decision[$file]+set} && -n ${runtime[$included]+set} ]]; then
      echo "$file: a decision, includes the runtime's \"$included\""
      broken=1
    fi
  elif [[ -n ${decision[$file]+set} && ( $included == env/* || $included == os/* ) ]]; then
    echo "$file: a decision, includes the system's \"$included\""
    broken=1
  fi
}
for folder in "${!layer[@]}"; do
  [[ -d "$root/$folder" ]] || { echo "layers: $folder/ is missing"; broken=1; continue; }
  while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    while IFS= read -r line; do
      included=${line#*\"}
      included=${included%%\"*}
      target=${included%%/*}
      [[ $folder == velmod ]] && check_room_include "${file#$root/}" "$included"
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

# Every source file of velmod/ is in a room and named by its CMakeLists.txt.
while IFS= read -r -d '' file; do
  relative=${file#$root/}
  own=$(cut -d/ -f2 <<<"$relative")
  if [[ $relative != velmod/*/* || -z ${room_rank[$own]+set} ]]; then
    echo "$relative: in no room of velmod/; add a room to velmod/CMakeLists.txt and this test"
    broken=1
  elif [[ -z ${decision[$relative]+set} && -z ${runtime[$relative]+set} ]]; then
    echo "$relative: named neither in DECISIONS nor in RUNTIME of velmod/$own/CMakeLists.txt"
    broken=1
  fi
done < <(find "$root/velmod" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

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
