# Holds a nested instance N of template pq between its nodes X and Y.
sub, name=SUB, pins=IN;OUT, subassemblies=N
n, name=IN, x=0, y=0
n, name=X, x=1, y=0
n, name=Y, x=3, y=0
n, name=OUT, x=4, y=0
s, name=L, node1=IN, node2=X
s, name=R, node1=Y, node2=OUT
sub, name=N, variant=pq, pins=X;Y, x=2, y=0, width=2, rotation=0, pLabel=n
