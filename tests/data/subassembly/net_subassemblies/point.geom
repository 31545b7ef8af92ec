# All nodes on one point: the template has no extent and keeps its size, so
# the nested instance N sits at its own offset (1, 2) from the origin.
sub, name=SUB, pins=IN;OUT
n, name=IN, x=3, y=3
n, name=OUT, x=3, y=3
sub, name=N, variant=pq, x=1, y=2, width=2
