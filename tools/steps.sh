# Sourced by the build and test scripts: `step NAME COMMAND...` runs the command and prints one
# line with its wall-clock seconds, "step NAME: N s", so every run leaves its figures on record.
# The line goes to stderr, past any redirection of the command's own output; a failing step
# says so and returns the command's status.
step() {
    local name=$1
    shift
    local begin status=0
    begin=$(date +%s)
    "$@" || status=$?
    if [ "$status" -eq 0 ]; then
        echo "step $name: $(($(date +%s) - begin)) s" >&2
    else
        echo "step $name: $(($(date +%s) - begin)) s, FAILED (status $status)" >&2
    fi
    return "$status"
}
