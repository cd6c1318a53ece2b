// A level script of the kind the game runs.
local opened = false
function main() {
    if (!opened) {
        Native(3, 0.5, "door")
        Wait(0.5)
        opened = true
    }
    local sum = 0
    foreach (i, v in [1, 2, 3]) sum += i * v
    switch (sum) { case 8: return "eight"; default: return sum.tostring() }
}
