# Sourced by scripts/run: what a run started, found by its mark (KELVRA_RUN=<run id> in the
# environment, which Wine hands on to every process it starts), and its end.
#   bash -c 'source run-end.sh; watch_run "$@"' ... <run id> <prefix> <demo folder>
# waits until the run's process is gone, however it ended, then ends what is left of it.

# A process's start time (clock ticks after boot): a pid with it names one process for good.
start_time() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    stat=${stat##*) }
    read -r -a stat <<<"$stat"
    echo "${stat[19]}"
}

# "<pid> <exe name>" for each /proc/<pid>/environ named on the input: one stat for them all.
exe_names() {
    local link pid
    [ -n "$1" ] || return 0
    while IFS= read -r link; do
        [[ $link == *"' -> '"* ]] || continue
        pid=${link#\'/proc/} && pid=${pid%%/*}
        link=${link##*/} && echo "$pid ${link%\'}"
    done < <(stat -c %N ${1//environ/exe} 2>/dev/null)
}
is_wine() { case $1 in wine|wine64|wine-preloader|wine64-preloader) ;; *) return 1 ;; esac; }

# The run's processes, "<pid> <kind>" a line: program (a Windows program of the run's), wine
# (Wine's own: services, the desktop), server (the prefix's wineserver, when the run started it),
# display (the private Xvfb and its window manager). Others (set-up, the build) are left alone.
marked() {
    local pid exe cmd
    while read -r pid exe; do
        if is_wine "$exe"; then
            cmd=
            IFS= read -r -d '' cmd <"/proc/$pid/cmdline" 2>/dev/null || true
            if [[ ${cmd,,} == 'c:\windows\'* ]]; then echo "$pid wine"; else echo "$pid program"; fi
        else
            case $exe in
                wineserver|wineserver64) echo "$pid server" ;;
                Xvfb|openbox) echo "$pid display" ;;
            esac
        fi
    done < <(exe_names "$(grep -lzx "KELVRA_RUN=$run_id" /proc/[0-9]*/environ 2>/dev/null)")
}
# The pids of the run's processes of the kinds given.
marked_pids() {
    marked | awk -v kinds=" $* " 'index(kinds, " " $2 " ") { print $1 }'
}

# Whether a Wine process that is not the run's uses the prefix (another run's, the user's), named
# as the run names it or by its real path.
prefix_shared() {
    local pid exe
    while read -r pid exe; do
        ! is_wine "$exe" || return 0
    done < <(exe_names "$(grep -lzxF -e "WINEPREFIX=$run_prefix" -e "WINEPREFIX=$(realpath -m -- "$run_prefix")" \
        /proc/[0-9]*/environ 2>/dev/null | xargs -r grep -Lzx "KELVRA_RUN=$run_id" 2>/dev/null)")
    return 1
}

# TERM to the run's processes of the kinds given, KILL to those still there after the seconds.
end_kinds() {
    local seconds=$1 ticks pids
    shift
    pids=$(marked_pids "$@")
    [ -n "$pids" ] || return 0
    kill $pids 2>/dev/null
    for ((ticks = seconds * 5; ticks > 0; ticks--)); do
        [ -n "$(marked_pids "$@")" ] || return 0
        sleep 0.2
    done
    pids=$(marked_pids "$@")
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
}

# Ends the run's programs; then Wine's processes that the run started (and the wineserver, when it
# is the run's) unless another program uses the prefix; its demo folder; its display unless Wine's
# processes it started still serve another run there (1 then: the display is kept for them).
end_run_processes() {
    end_kinds 5 program
    if ! prefix_shared; then
        if [ -n "$(marked_pids server)" ]; then
            WINEPREFIX=$run_prefix /usr/lib/wine/wineserver64 -k 2>/dev/null
        fi
        end_kinds 5 wine server
    fi
    rm -rf "$run_demo"
    [ -z "$(marked_pids program wine server)" ] || return 1
    end_kinds 2 display
}

watch_run() {
    run_id=$1 run_prefix=$2 run_demo=$3
    local pid=${run_id%%.*} start=${run_id#*.}
    while [ "$(start_time "$pid")" = "$start" ]; do sleep 0.2; done
    if [ -z "$(marked)" ]; then
        rm -rf "$run_demo"
        return 0
    fi
    end_run_processes && return 0
    # Wine's services and desktop that the run started on its display end with the prefix's
    # wineserver, after the other run's programs: the display stays until then.
    while [ -n "$(marked_pids program wine server)" ]; do sleep 1; done
    end_kinds 2 display
}
