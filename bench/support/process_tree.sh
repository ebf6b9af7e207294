# Shell functions the benchmarks that run the real program share. Source it.

# The process and all its descendants, from the parent ids of /proc/*/stat (the command name
# may hold spaces, so the fields are counted from its closing bracket).
tree_of() {
    local root=$1
    for stat in /proc/[0-9]*/stat; do
        local line
        line=$(cat "$stat" 2>/dev/null) || continue
        local pid=${stat#/proc/}; pid=${pid%/stat}
        local rest=${line##*) }
        set -- $rest
        echo "$pid $2"
    done | awk -v root="$root" '
        { parent[$1] = $2; pids[NR] = $1 }
        END {
            keep[root] = 1; changed = 1
            while (changed) {
                changed = 0
                for (i in pids) { p = pids[i]
                    if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; changed = 1 } }
            }
            for (p in keep) print p
        }'
}
