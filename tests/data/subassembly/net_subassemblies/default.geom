# Fallback for instances whose own template cannot be expanded.
sub, name=SUB, pins=IN;OUT
n, name=IN, x=0, y=0
n, name=OUT, x=10, y=0
n, name=M, x=5, y=0
s, name=L, node1=IN, node2=M
s, name=R, node1=M, node2=OUT
