# Formulas and constraints ordered by refEle.
sub, name=SUB, pins=IN;OUT, refEle=pdiff@SUB;dp@K;q@IN;bogus;x@NOFORMULA;dq@K
n, name=IN, x=0, y=0
n, name=K2, x=5, y=0
n, name=OUT, x=10, y=0
c, name=K, node1=IN, node2=K2
s, name=S, node1=K2, node2=OUT
