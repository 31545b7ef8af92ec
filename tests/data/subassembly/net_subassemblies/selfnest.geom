# Contains an instance of itself.
sub, name=SUB, pins=IN;OUT
n, name=IN, x=0, y=0
n, name=OUT, x=2, y=0
s, name=E, node1=IN, node2=OUT
sub, name=INNER, variant=selfnest, pins=IN;OUT, x=1, y=0, width=1
