# The only template of this folder; there is no "default" template here.
sub, name=SUB, pins=IN;OUT
n, name=IN, x=0, y=0
n, name=OUT, x=1, y=0
s, name=E, node1=IN, node2=OUT
