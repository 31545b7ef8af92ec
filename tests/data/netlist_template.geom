# Sub-assembly template: one regulator between two pins, with a drive.
* star comment line
sub, name=SUB, pins=IN;OUT, width=40, state.default=on
n, name=IN, x=0, y=0
"n", "name"="OUT", 'x'='40', y=0
d, name=D1, gasnode=IN, Compressor=R1, x=20, y=10
r, name=R1, node1=IN, node2=OUT, pset=max(50=1), note="a "quoted" word"
tBox, name=T1, text=Regulator station
