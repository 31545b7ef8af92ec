# Two pins P and Q, one inner node C and one edge from P to C.
# The template's own placement values never overwrite an instance's.
sub, name=SUB, pins=P;Q, pset.default=7, kind=pq, width=99, x=77, y=77, rotation=45, h=5, icon=bad.svg, constraints=bad.csv
n, name=P, x=0, y=0, vis.size=3
n, name=Q, x=2, y=0
n, name=C, x=1, y=1, vis.size=3, pSymbol=ring, role=inner
s, name=E, node1=P, node2=C, pLine=solid
