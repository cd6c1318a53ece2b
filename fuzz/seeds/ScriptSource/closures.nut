function counter(start = 0) { local n = start; return function() { return n++ } }
local c = counter(2)
local t = {a = c(), b = c(), items = [], function f(x) { return x * this.a }}
for (local i = 0; i < 5; i++) t.items.append(t.f(i))
try { throw t.items.len() } catch (e) { t.caught <- e }
delete t.a
return "b" in t
